// The dashboard's theme colours.
#pragma once

#include "ui/Colour.h"

namespace VRColors {

// Red, green, blue 0-255, alpha 0-1.
inline platform::ui::Colour darkGreen() { return platform::ui::Colour::rgb255(24, 81, 80); }
inline platform::ui::Colour middleGreen() { return platform::ui::Colour::rgb255(60, 110, 81); }
inline platform::ui::Colour brightGreen() { return platform::ui::Colour::rgb255(174, 242, 184); }
inline platform::ui::Colour yellow() { return platform::ui::Colour::rgb255(254, 241, 97); }
// Drawn over another colour with ordinary blending this halves each channel: 200 beneath shows as
// 100.
inline platform::ui::Colour semiTransparentBlack() { return platform::ui::Colour::rgb255(0, 0, 0).withAlpha(0.5); }
inline platform::ui::Colour lightBlue() { return platform::ui::Colour::rgb255(10, 116, 180); }
// Equal channels give a neutral grey, here about half brightness and darker than the 186 used by
// defaultGreyColor.
inline platform::ui::Colour navBarColor() { return platform::ui::Colour::rgb255(128, 128, 128); }
// A lighter neutral grey, at about 73% of full brightness.
inline platform::ui::Colour defaultGreyColor() { return platform::ui::Colour::rgb255(186, 186, 186); }

} // namespace VRColors
