// What a label draws, for tests of what a player sees: a view's own drawing as bytes, and whether
// a label shows a text whole (not shortened with an ellipsis, nothing cut at its edge).
#pragma once

#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/View.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vrtest {

// The view's own drawing, as bytes (empty when it draws nothing).
inline std::vector<uint8_t> viewDrawing(platform::ui::View& view)
{
    cairo_surface_t* surface = view.renderContent();
    if (surface == nullptr)
        return {};
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> bytes(data, data + static_cast<size_t>(cairo_image_surface_get_stride(surface)) *
                                                static_cast<size_t>(cairo_image_surface_get_height(surface)));
    cairo_surface_destroy(surface);
    return bytes;
}

// The label's own drawing, and the same label drawing the text cut at its edge: equal exactly
// when the text shows whole.
inline ::testing::AssertionResult drawsWhole(platform::ui::Label& label, const std::string& text)
{
    using namespace platform::ui;
    if (label.text() != text)
        return ::testing::AssertionFailure() << "shows \"" << label.text() << "\", not \"" << text << "\"";
    platform::Ref<Label> cut = View::make<Label>(label.frame());
    cut->setFont(platform::Ref<Font>(&label.font()));
    cut->setTextAlignment(label.textAlignment());
    cut->setTextColour(label.textColour());
    cut->setBackgroundColour(label.backgroundColour());
    cut->setOpaque(label.isOpaque());
    cut->setLineBreakMode(LineBreakMode::Clip);
    cut->setText(text);
    if (viewDrawing(label) != viewDrawing(*cut))
        return ::testing::AssertionFailure() << "\"" << text << "\" is shortened in " << label.bounds().size.width << " points";
    return ::testing::AssertionSuccess();
}

} // namespace vrtest
