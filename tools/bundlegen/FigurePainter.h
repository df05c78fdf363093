// Cell-sized figures for the unit and enemy animation cells: one look per kind, drawn with its
// feet at the type's anchor, posed by animation and frame.
#pragma once

#include "Canvas.h"

struct FigureLook {
    enum Shape { HUMAN, ROBED, BEAST, FLYER, BALLOON, RIDER, SLIME, GOLEM, MACHINE, GHOST, SKELETON };
    enum Weapon { NONE, SWORD, AXE, BOW, STAFF, DAGGER, CLUB, LANCE };
    Shape shape = HUMAN;
    Weapon weapon = SWORD;
    Rgba body;          // tunic, hide, robe or shell
    Rgba trim;          // belt, helmet, hat, cape
    Rgba skin = rgb(226, 184, 142);
    float fBulk = 1.0f; // width against height
    bool bCape = false; // heroes
};

// The animations a cell can belong to; a cell shared by several takes its first.
enum FigurePose { POSE_STAND, POSE_WALK, POSE_IDLE, POSE_ATTACK, POSE_DEATH };

namespace FigurePainter {

// Draws into the cell only. (footX, footY) is the type's anchor in picture pixels, clamped into
// the cell; nPhase of nPhases says where in its animation the cell stands.
void draw(Canvas& canvas, const Box& cell, int nFootX, int nFootY, const FigureLook& look, FigurePose pose,
          int nPhase, int nPhases);

// The look of a unit type 0-24; bMageHero draws the heroes with the mage hero's look.
FigureLook unitLook(int nType, bool bMageHero);
// The look of an enemy type 0-39.
FigureLook enemyLook(int nType);

} // namespace FigurePainter
