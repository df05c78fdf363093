// DataEvent: a log-book entry and its saved record.
#include "model/DataEvent.h"

#include "BXBuffer.h"

DataEvent::DataEvent(int nType, const char* pText, const char* pText2)
    : m_nType(nType), m_Text(pText != nullptr ? pText : ""), m_Text2(pText2 != nullptr ? pText2 : "")
{
}

// The same calls save and load, so field order cannot differ between the two.
bool DataEvent::persistData(BXBuffer& buffer, bool bReading)
{
    if (!buffer.persistVersion(VER, bReading))
        return false;
    buffer.persist(m_nType, bReading);
    buffer.persist(m_Text, bReading);
    buffer.persist(m_Text2, bReading);
    // Only a read looks at isFailed; a write past the version step reports success.
    return !bReading || !buffer.isFailed();
}
