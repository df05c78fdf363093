// The navigation bar: 44 points across the top of a navigation controller, showing the top
// navigation item's title (or title view) between its left and right bar buttons, or a back
// button titled after the page below. Default (blue-grey) and black styles and a tint colour.
#pragma once

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/View.h"

#include <functional>
#include <vector>

namespace platform::ui {

enum class BarStyle { Default = 0, Black, BlackTranslucent };

class NavigationBar : public View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double HEIGHT = 44.0;  // points, both orientations

    NavigationBar();
    ~NavigationBar() override;

    BarStyle barStyle() const { return m_style; }
    void setBarStyle(BarStyle style);
    // Clear: the style's own colour.
    Colour tintColour() const { return m_tint; }
    void setTintColour(const Colour& colour);

    // The items, bottom to top (held). The top one is shown; the one below names the back button.
    const std::vector<Ref<NavigationItem>>& items() const { return m_items; }
    void setItems(const std::vector<Ref<NavigationItem>>& items);
    NavigationItem* topItem() const { return m_items.empty() ? nullptr : m_items.back().get(); }
    NavigationItem* backItem() const { return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2].get(); }

    // Told when the back button is tapped (the navigation controller pops).
    void setBackHandler(std::function<void()> handler) { m_back = std::move(handler); }

    // What shows now, for tests and the gallery: the title label, the buttons (null when none).
    Label& titleLabel() const { return *m_pTitle; }
    Button* leftButton() const { return m_pLeftButton.get(); }
    Button* rightButton() const { return m_pRightButton.get(); }
    // True when the left button is the back button.
    bool showsBackButton() const { return m_bBack; }

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override { return {size.width, HEIGHT}; }
    void applyInterfaceDefaults() override;

    // Rebuilds the title and buttons from the top item.
    void refresh();

private:
    Ref<Button> makeButton(BarButtonItem* item, bool bBack);
    Colour barColour() const;

    BarStyle m_style = BarStyle::Default;
    Colour m_tint = Colour::clear();
    std::vector<Ref<NavigationItem>> m_items;
    Ref<Label> m_pTitle;
    Ref<View> m_pTitleView;      // the top item's title view while shown (borrowed from the item)
    Ref<Button> m_pLeftButton;
    Ref<Button> m_pRightButton;
    Ref<View> m_pLeftCustom;     // custom views of the items (borrowed from them)
    Ref<View> m_pRightCustom;
    bool m_bBack = false;
    std::function<void()> m_back;
};

extern const char* const BAR_STYLE_NAMES[3];

} // namespace platform::ui
