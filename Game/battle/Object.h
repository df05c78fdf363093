// The small base of the battle actors that stand on the map: a sprite sheet, a point and the
// flag that removes the actor on its next update.
#pragma once

#include "BXObject.h"
#include "BXPoint.h"

class BXForm;
class BXImage;

class Object : public BXObject {
public:
    // Joins the form (which owns the object); the sheet is borrowed.
    Object(BXForm* pForm, BXImage* pImage);

    void getPos(int& x, int& y) override;

    BXImage* m_pImage;        // borrowed: the sprite sheet the object draws from
    BXPoint m_Pos{0, 0};      // map pixels (an enemy's feet)
    bool m_bFinished = false; // the next update removes the object
};
