// The rise of a box from the bottom edge, shared by the menu boxes and the end-of-battle banner:
// at step c of STEPS the box is c tenths of its full size, centred across the screen, its middle
// on a quarter sine from the bottom edge up to the middle of the screen, and the dimmer behind it
// is c tenths of its full alpha. Closing runs the steps backwards.
#pragma once

class BXRect;
class BXUI;

namespace BoxRise {

constexpr int STEPS = 10;          // updates of an opening or a closing
constexpr int DIMMER_ALPHA = 208;  // the dimmer of an open box

// Places pBox at step c (0..STEPS) on a screen of nScreenWidth x nScreenHeight; nFullWidth and
// nFullHeight are its size when open.
void place(BXUI* pBox, int nFullWidth, int nFullHeight, int nScreenWidth, int nScreenHeight, int c);
// The dimmer's alpha at opening step c.
constexpr int openingAlpha(int c)
{
    return DIMMER_ALPHA * c / STEPS;
}
// The dimmer's alpha after nCounter closing updates: counted down from full, which rounds
// differently from the opening's count up.
constexpr int closingAlpha(int nCounter)
{
    return DIMMER_ALPHA - DIMMER_ALPHA * nCounter / STEPS;
}

} // namespace BoxRise
