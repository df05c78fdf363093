// FormTradeShop: registered empty; its set-up operations have their final signatures.
#include "screens/FormTradeShop.h"

FormTradeShop::FormTradeShop(const BXRect& rect, int nType) : BXForm(rect, 1), m_nType(nType)
{
}

void FormTradeShop::generateShopItems()
{
}

void FormTradeShop::adjustUIs()
{
}

void FormTradeShop::recalcInventoryPageAndSetToDefault()
{
}

int FormTradeShop::getType() const
{
    return m_nType;
}
