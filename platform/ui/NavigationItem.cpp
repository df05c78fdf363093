// Navigation items and bar button items.
#include "ui/NavigationItem.h"

#include "objects/ClassDefinition.h"
#include "ui/Properties.h"

namespace platform::ui {

// Holds what a page gives the navigation bar: bar button items, built by three factories and fired
// through activate(), and the navigation item that groups them with a title. Each navigation item
// setter here stores its value first and then calls changed(), so a listening bar that reads the
// item back finds the new state. Both classes also register some setters by name.
const ClassInfo& BarButtonItem::staticClass()
{
    return platform::defineClassOnce<BarButtonItem, Object>("BarButtonItem", [](ClassInfo& cls) {
        addSetter(cls, "setTitle:", &BarButtonItem::setTitle);
        addSetter(cls, "setImage:", &BarButtonItem::setImage);
        addSetter(cls, "setEnabled:", &BarButtonItem::setEnabled);
        addSetter(cls, "setTag:", &BarButtonItem::setTag);
    });
}

const ClassInfo& NavigationItem::staticClass()
{
    return platform::defineClassOnce<NavigationItem, Object>("NavigationItem", [](ClassInfo& cls) {
        addSetter(cls, "setTitle:", &NavigationItem::setTitle);
        addSetter(cls, "setPrompt:", &NavigationItem::setPrompt);
    });
}

// The spaces have no title, and the return after the switch gives the same empty text for a value
// outside the enum.
std::string systemItemTitle(BarButtonSystemItem item)
{
    switch (item) {
    case BarButtonSystemItem::Done: return "Done";
    case BarButtonSystemItem::Cancel: return "Cancel";
    case BarButtonSystemItem::Edit: return "Edit";
    case BarButtonSystemItem::Save: return "Save";
    case BarButtonSystemItem::Add: return "+";
    case BarButtonSystemItem::FlexibleSpace:
    case BarButtonSystemItem::FixedSpace: return "";
    case BarButtonSystemItem::Compose: return "\u270E";
    case BarButtonSystemItem::Reply: return "\u21B6";
    case BarButtonSystemItem::Action: return "\u21D7";
    case BarButtonSystemItem::Organize: return "\u25A4";
    case BarButtonSystemItem::Bookmarks: return "\u2261";
    case BarButtonSystemItem::Search: return "\u2315";
    case BarButtonSystemItem::Refresh: return "\u21BB";
    case BarButtonSystemItem::Stop: return "\u2715";
    case BarButtonSystemItem::Camera: return "\u25C9";
    case BarButtonSystemItem::Trash: return "\u2716";
    case BarButtonSystemItem::Play: return "\u25B6";
    case BarButtonSystemItem::Pause: return "\u2016";
    case BarButtonSystemItem::Rewind: return "\u25C0\u25C0";
    case BarButtonSystemItem::FastForward: return "\u25B6\u25B6";
    }
    return "";
}

Ref<BarButtonItem> BarButtonItem::withTitle(const std::string& title, BarButtonItemStyle style,
                                            std::function<void(BarButtonItem&)> handler)
{
    auto item = makeRef<BarButtonItem>();
    item->m_sTitle = title;
    item->m_style = style;
    item->m_handler = std::move(handler);
    return item;
}

// The title is copied in once, so a later setTitle() changes the text while systemItem() still
// tells which item it was made as.
Ref<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem system, std::function<void(BarButtonItem&)> handler)
{
    auto item = makeRef<BarButtonItem>();
    item->m_bSystem = true;
    item->m_systemItem = system;
    item->m_sTitle = systemItemTitle(system);
    // Done and Save get the Done style; the other system items, Cancel for instance, are Bordered.
    item->m_style = system == BarButtonSystemItem::Done || system == BarButtonSystemItem::Save ? BarButtonItemStyle::Done
                                                                                              : BarButtonItemStyle::Bordered;
    item->m_handler = std::move(handler);
    return item;
}

// Title, image and handler stay empty; what the item shows is the view, which it holds.
Ref<BarButtonItem> BarButtonItem::withCustomView(const Ref<View>& view)
{
    auto item = makeRef<BarButtonItem>();
    item->m_pCustomView = view;
    return item;
}

// Enabled is checked once, at the start: a handler that disables the item does not stop the
// target's action that follows. The target is read after the handler has run, so one set by the
// handler hears this same tap.
void BarButtonItem::activate()
{
    if (!m_bEnabled)
        return;
    // The handler may replace the page's buttons and drop the last other reference to this item,
    // which is still used below.
    Ref<BarButtonItem> keep(this);
    if (m_handler)
        m_handler(*this);
    if (m_pTarget != nullptr && m_action)
        m_pTarget->perform(m_action, this);
}

// Listeners are told on every call, even when the title is the same as before.
void NavigationItem::setTitle(const std::string& title)
{
    m_sTitle = title;
    changed();
}

// A null view brings the plain title back.
void NavigationItem::setTitleView(const Ref<View>& view)
{
    m_pTitleView = view;
    changed();
}

// The animated flag is ignored here, as in the two setters below that take one: the change is
// announced at once. A null item clears the button.
void NavigationItem::setLeftBarButtonItem(const Ref<BarButtonItem>& item, bool)
{
    m_pLeft = item;
    changed();
}

void NavigationItem::setRightBarButtonItem(const Ref<BarButtonItem>& item, bool)
{
    m_pRight = item;
    changed();
}

// Matters while the next page is on top, since the bar takes its back button from the item below
// the top one.
void NavigationItem::setBackBarButtonItem(const Ref<BarButtonItem>& item)
{
    m_pBack = item;
    changed();
}

void NavigationItem::setHidesBackButton(bool b, bool)
{
    m_bHidesBack = b;
    changed();
}

} // namespace platform::ui
