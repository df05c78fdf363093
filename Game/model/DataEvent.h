// One log-book entry: an icon kind and one or two lines of text.
#pragma once

#include "BXString.h"

class BXBuffer;

class DataEvent {
public:
    static constexpr int VER = 1;

    DataEvent() = default;
    DataEvent(int nType, const char* pText, const char* pText2);

    // Reading rejects (returns false) a record of another version or one cut short.
    bool persistData(BXBuffer& buffer, bool bReading);

    int m_nType = 0;     // log-book icon kind 0-19
    BXString m_Text;     // the entry's text
    BXString m_Text2;    // a second line, empty when none
};
