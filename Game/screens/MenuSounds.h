// The sounds the menu screens play, as rows of the sound table.
#pragma once

constexpr int SOUND_CLICK = 36;  // a button or an item tapped
constexpr int SOUND_SCREEN = 37; // a screen opened
constexpr int SOUND_BACK = 38;   // a screen left
