// The tab bar.
#include "ui/TabBar.h"

#include "objects/ClassDefinition.h"
#include "ui/GraphicsContext.h"
#include "ui/Properties.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::ui {

// Lays out, draws and hit-tests a row of equally wide tab cells. itemRect() is the shared
// geometry: drawRect and indexAt both use it, so a touch finds the cell the player sees.
// touchesBegan remembers the cell, and touchesEnded reports it to the select handler if the touch
// lifts on the same one. A tap does not move the selection by itself; that takes a call to
// setSelectedIndex.
const ClassInfo& TabBarItem::staticClass()
{
    return platform::defineClassOnce<TabBarItem, Object>("TabBarItem", [](ClassInfo& cls) {
        addSetter(cls, "setTitle:", &TabBarItem::setTitle);
        addSetter(cls, "setImage:", &TabBarItem::setImage);
        addSetter(cls, "setBadgeValue:", &TabBarItem::setBadgeValue);
        addSetter(cls, "setTag:", &TabBarItem::setTag);
        addSetter(cls, "setEnabled:", &TabBarItem::setEnabled);
    });
}

const ClassInfo& TabBar::staticClass()
{
    return platform::defineClassOnce<TabBar, View>("TabBar");
}

TabBar::TabBar()
{
    setFrame({0, 0, 320, HEIGHT});
    setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
}

void TabBar::setItems(const std::vector<Ref<TabBarItem>>& items)
{
    m_items = items;
    // The selection is kept by position, not by item: an index still in range now lights whatever
    // item stands there.
    if (m_nSelected >= static_cast<int>(m_items.size()))
        m_nSelected = -1;
    setNeedsDisplay();
}

void TabBar::setSelectedIndex(int index)
{
    // An index out of range clears the selection. The select handler is not called from here, so
    // it may lead back to this method without a loop.
    m_nSelected = index >= 0 && index < static_cast<int>(m_items.size()) ? index : -1;
    setNeedsDisplay();
}

Rect TabBar::itemRect(int index) const
{
    const Rect b = bounds();
    // At least 1, so an empty bar does not divide by zero.
    const double n = static_cast<double>(std::max<size_t>(1, m_items.size()));
    const double w = std::floor((b.size.width - 4) / n);
    // Whole-point cells leave a remainder, which is split between the sides: 320 points and 5
    // items give w = floor(316 / 5) = 63 and left = floor(5 / 2) = 2, so the cells span 2 to 317.
    const double left = std::floor((b.size.width - w * n) / 2);
    return {left + w * index, 2, w, b.size.height - 3};
}

int TabBar::indexAt(Point p) const
{
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
        if (itemRect(i).contains(p))
            return i;
    // Reached for points in the side margins or above and below the cells, and for an empty bar.
    return -1;
}

void TabBar::drawRect(GraphicsContext& c, const Rect& r)
{
    c.drawLinearGradient({0, r.minY()}, Colour::grey(0.21), {0, r.midY()}, Colour::grey(0.08));
    c.setFillColour(Colour::black());
    c.fillRect({r.minX(), r.midY(), r.size.width, r.size.height / 2});
    const Ref<Font> font = Font::boldSystemFont(10);
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        const TabBarItem& item = *m_items[static_cast<size_t>(i)];
        const Rect cell = itemRect(i);
        const bool bSelected = i == m_nSelected;
        if (bSelected) {
            c.beginPath();
            c.addRoundedRect(cell.insetBy(2, 0), 3);
            c.setFillColour(Colour::grey(1.0, 0.15));
            c.fillPath();
        }
        const Rect icon{std::floor(cell.midX() - 15), cell.minY() + 3, 30, 30};
        if (item.image() != nullptr) {
            c.drawImage(*item.image(), icon, ImageFit::Centre, item.isEnabled() ? 1.0 : 0.4);
        } else {
            // Without a picture: a plain disc, lit when selected.
            c.beginPath();
            c.addArc({icon.midX(), icon.midY()}, 10, 0, 2 * std::numbers::pi);
            c.setFillColour(bSelected ? Colour::rgb255(40, 160, 250) : Colour::grey(0.55));
            c.fillPath();
        }
        c.setFillColour(bSelected ? Colour::white() : Colour::grey(0.6));
        c.drawText(item.title(), {cell.minX(), cell.maxY() - 14, cell.size.width, 13}, *font, LineBreakMode::TailTruncation,
                   TextAlignment::Center, 1);
        // Drawn after the icon so that the badge lies on top, overlapping its right side by 6
        // points.
        if (!item.badgeValue().empty()) {
            const double w = std::max(18.0, font->lineHeight() + 8);
            const Rect badge{icon.maxX() - 6, cell.minY() + 1, w, 18};
            c.beginPath();
            c.addRoundedRect(badge, 9);
            c.setFillColour(Colour::rgb255(220, 20, 20));
            c.fillPath();
            c.setFillColour(Colour::white());
            c.drawText(item.badgeValue(), badge.offsetBy(0, 3), *font, LineBreakMode::Clip, TextAlignment::Center, 1);
        }
    }
}

void TabBar::touchesBegan(const TouchList& touches)
{
    m_nPressed = indexAt(touches.front()->locationInView(this));
}

void TabBar::touchesEnded(const TouchList& touches)
{
    const int index = indexAt(touches.front()->locationInView(this));
    const int pressed = m_nPressed;
    // Cleared before the handler runs, so no old press remains whatever the handler does.
    m_nPressed = -1;
    // The test for a negative index comes first: a touch that starts and ends in a margin has -1
    // for both, which would match and then index m_items.
    if (index < 0 || index != pressed || !m_items[static_cast<size_t>(index)]->isEnabled())
        return;
    // The handler may drop the last other reference to the bar; this one keeps it alive until the
    // call returns.
    Ref<TabBar> keep(this);
    if (m_select)
        m_select(index);
}

} // namespace platform::ui
