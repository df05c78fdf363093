// The tab bar: 49 points along the bottom with one item per tab (title, picture, badge), the
// selected one lit; a tap on an item selects it.
#pragma once

#include "ui/Image.h"
#include "ui/View.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::ui {

class TabBarItem final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    TabBarItem() = default;
    TabBarItem(const std::string& title, const Ref<Image>& image, int nTag) : m_sTitle(title), m_pImage(image), m_nTag(nTag) {}

    const std::string& title() const { return m_sTitle; }
    void setTitle(const std::string& title) { m_sTitle = title; }
    Image* image() const { return m_pImage.get(); }
    void setImage(const Ref<Image>& image) { m_pImage = image; }
    // Empty: no badge.
    const std::string& badgeValue() const { return m_sBadge; }
    void setBadgeValue(const std::string& badge) { m_sBadge = badge; }
    int tag() const { return m_nTag; }
    void setTag(int n) { m_nTag = n; }
    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool b) { m_bEnabled = b; }

private:
    std::string m_sTitle;
    Ref<Image> m_pImage;
    std::string m_sBadge;
    int m_nTag = 0;
    bool m_bEnabled = true;
};

class TabBar : public View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double HEIGHT = 49.0;  // points

    TabBar();

    const std::vector<Ref<TabBarItem>>& items() const { return m_items; }
    void setItems(const std::vector<Ref<TabBarItem>>& items);
    // -1 for none.
    int selectedIndex() const { return m_nSelected; }
    void setSelectedIndex(int index);
    // Told when a tap picks an item (the tab bar controller decides whether it is selected).
    void setSelectHandler(std::function<void(int)> handler) { m_select = std::move(handler); }
    // The item's rectangle in the bar.
    Rect itemRect(int index) const;

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    Size sizeThatFits(Size size) const override { return {size.width, HEIGHT}; }
    void touchesBegan(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesMoved(const TouchList&) override {}
    void touchesCancelled(const TouchList&) override { m_nPressed = -1; }

private:
    int indexAt(Point point) const;

    std::vector<Ref<TabBarItem>> m_items;
    int m_nSelected = -1;
    int m_nPressed = -1;  // the item a touch went down on
    std::function<void(int)> m_select;
};

} // namespace platform::ui
