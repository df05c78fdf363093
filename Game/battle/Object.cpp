// Object: the position every battle actor reports for the y-sorted drawing.
#include "battle/Object.h"

Object::Object(BXForm* pForm, BXImage* pImage)
    : BXObject(pForm)
    , m_pImage(pImage)
{
}

void Object::getPos(int& x, int& y)
{
    x = m_Pos.m_nX;
    y = m_Pos.m_nY;
}
