// What a page shows in the navigation bar while it is on top: its title or a title view, the
// left and right bar buttons, and the back button the next page shows. Bar button items are
// titled buttons, system items or custom views, each with a target and action or a handler.
#pragma once

#include "objects/Object.h"
#include "objects/Selector.h"
#include "ui/Image.h"
#include "ui/View.h"

#include <functional>
#include <string>

namespace platform::ui {

enum class BarButtonItemStyle { Plain = 0, Bordered, Done };
enum class BarButtonSystemItem {
    Done = 0, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Compose, Reply, Action, Organize, Bookmarks,
    Search, Refresh, Stop, Camera, Trash, Play, Pause, Rewind, FastForward,
};

class BarButtonItem final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    BarButtonItem() = default;
    static Ref<BarButtonItem> withTitle(const std::string& title, BarButtonItemStyle style,
                                        std::function<void(BarButtonItem&)> handler = {});
    static Ref<BarButtonItem> withSystemItem(BarButtonSystemItem item, std::function<void(BarButtonItem&)> handler = {});
    static Ref<BarButtonItem> withCustomView(const Ref<View>& view);

    const std::string& title() const { return m_sTitle; }
    void setTitle(const std::string& title) { m_sTitle = title; }
    BarButtonItemStyle style() const { return m_style; }
    void setStyle(BarButtonItemStyle style) { m_style = style; }
    Image* image() const { return m_pImage.get(); }
    void setImage(const Ref<Image>& image) { m_pImage = image; }
    // The system item this is, when made as one.
    bool isSystemItem() const { return m_bSystem; }
    BarButtonSystemItem systemItem() const { return m_systemItem; }
    View* customView() const { return m_pCustomView.get(); }
    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool b) { m_bEnabled = b; }
    int tag() const { return m_nTag; }
    void setTag(int n) { m_nTag = n; }

    // The target (borrowed) hears the action with this item as argument.
    void setTarget(Object* target, Selector action)
    {
        m_pTarget = target;
        m_action = action;
    }
    void setHandler(std::function<void(BarButtonItem&)> handler) { m_handler = std::move(handler); }
    // What a tap does: the handler, then the target's action.
    void activate();

private:
    std::string m_sTitle;
    BarButtonItemStyle m_style = BarButtonItemStyle::Plain;
    Ref<Image> m_pImage;
    bool m_bSystem = false;
    BarButtonSystemItem m_systemItem = BarButtonSystemItem::Done;
    Ref<View> m_pCustomView;
    bool m_bEnabled = true;
    int m_nTag = 0;
    Object* m_pTarget = nullptr;  // borrowed
    Selector m_action;
    std::function<void(BarButtonItem&)> m_handler;
};

// The title system items show (empty for the spaces).
std::string systemItemTitle(BarButtonSystemItem item);

class NavigationItem final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    NavigationItem() = default;
    explicit NavigationItem(const std::string& title) : m_sTitle(title) {}

    const std::string& title() const { return m_sTitle; }
    void setTitle(const std::string& title);
    // Shown in place of the title (held; null for the title).
    View* titleView() const { return m_pTitleView.get(); }
    void setTitleView(const Ref<View>& view);
    const std::string& prompt() const { return m_sPrompt; }
    void setPrompt(const std::string& prompt) { m_sPrompt = prompt; }

    BarButtonItem* leftBarButtonItem() const { return m_pLeft.get(); }
    void setLeftBarButtonItem(const Ref<BarButtonItem>& item, bool bAnimated = false);
    BarButtonItem* rightBarButtonItem() const { return m_pRight.get(); }
    void setRightBarButtonItem(const Ref<BarButtonItem>& item, bool bAnimated = false);
    // The back button the next page shows for this one (null: one titled after this page).
    BarButtonItem* backBarButtonItem() const { return m_pBack.get(); }
    void setBackBarButtonItem(const Ref<BarButtonItem>& item);
    bool hidesBackButton() const { return m_bHidesBack; }
    void setHidesBackButton(bool b, bool bAnimated = false);

    // Told when anything shown changes (the bar that shows this item listens; borrowed owner).
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    void changed()
    {
        if (m_changed)
            m_changed();
    }

    std::string m_sTitle;
    std::string m_sPrompt;
    Ref<View> m_pTitleView;
    Ref<BarButtonItem> m_pLeft;
    Ref<BarButtonItem> m_pRight;
    Ref<BarButtonItem> m_pBack;
    bool m_bHidesBack = false;
    std::function<void()> m_changed;
};

} // namespace platform::ui
