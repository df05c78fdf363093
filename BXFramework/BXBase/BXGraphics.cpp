// The renderer's portable part that needs the font class: font ownership and lookup.
#include "BXGraphics.h"

#include "BXFont.h"

BXGraphics::~BXGraphics()
{
    for (int i = m_Fonts.size() - 1; i >= 0; --i)
        delete m_Fonts.at<BXFont>(i);
    m_Fonts.removeAll();
}

BXFont* BXGraphics::getFont(const char* pName) const
{
    if (!pName)
        return nullptr;
    for (int i = m_Fonts.size() - 1; i >= 0; --i) {
        BXFont* pFont = m_Fonts.at<BXFont>(i);
        if (pFont->getName().isEqualCaseInsensitive(pName))
            return pFont;
    }
    return nullptr;
}
