// The pages of ui-gallery, each a tree of views for a window of the given size.
#pragma once

#include "ui/Window.h"

#include <string>
#include <vector>

namespace gallery {

// The page names, in the order --help lists them.
const std::vector<std::string>& pageNames();
// Fills the window with the page; false for an unknown page or one not built yet.
bool buildPage(const std::string& name, platform::ui::Window& window, std::string& error);
// Lets go of the page's controllers (before the window and the toolkit's statics go).
void releasePages();

} // namespace gallery
