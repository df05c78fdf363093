// A table view's row: a content view holding the text labels and the picture laid out by one of
// four styles, an accessory on the right, background and selected-background views, and the
// editing controls (the delete mark and the delete confirmation button). Cells are reused by
// their identifier: prepareForReuse clears what a row left behind.
#pragma once

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

#include <functional>
#include <string>

namespace platform::ui {

// Default: a bold title with an optional picture. Value1: title on the left, detail right
// aligned. Value2: a small blue detail-coloured title in a left column, the detail after it.
// Subtitle: title with a smaller grey line under it.
enum class TableViewCellStyle { Default = 0, Value1, Value2, Subtitle };
enum class TableViewCellAccessory { None = 0, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class TableViewCellSelectionStyle { None = 0, Blue, Gray };
enum class TableViewCellEditingStyle { None = 0, Delete, Insert };

// Where a grouped cell stands in its section (which corners its background rounds).
enum class GroupedPosition { None = 0, Top, Middle, Bottom, Single };

class TableViewCell : public View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double DEFAULT_HEIGHT = 44.0;       // points
    static constexpr double ACCESSORY_WIDTH = 30.0;      // points kept for an accessory
    static constexpr double EDITING_INDENT = 32.0;       // points the content moves right while editing

    // The detail-disclosure button of rows (and of map callouts): 29 x 31 points, a disc with a
    // chevron on a clear ground.
    static Ref<Button> detailDisclosureButton();

    // A cell made in code: Default style, no identifier (set one with make()).
    TableViewCell();
    static Ref<TableViewCell> make(TableViewCellStyle style, const std::string& reuseIdentifier);

    TableViewCellStyle style() const { return m_style; }
    void setStyle(TableViewCellStyle style);
    const std::string& reuseIdentifier() const { return m_sReuseIdentifier; }
    void setReuseIdentifier(const std::string& identifier) { m_sReuseIdentifier = identifier; }

    // The view rows add their own subviews to (it shrinks for the accessory and editing).
    View& contentView() const { return *m_pContent; }
    Label& textLabel() const { return *m_pText; }
    // Null in the Default style.
    Label* detailTextLabel() const { return m_pDetail.get(); }
    ImageView& imageView() const { return *m_pImage; }

    TableViewCellAccessory accessoryType() const { return m_accessory; }
    void setAccessoryType(TableViewCellAccessory accessory);
    // A custom accessory replaces the type's (null for none).
    View* accessoryView() const { return m_pAccessoryView.get(); }
    void setAccessoryView(const Ref<View>& view);

    View* backgroundView() const { return m_pBackground.get(); }
    void setBackgroundView(const Ref<View>& view);
    View* selectedBackgroundView() const { return m_pSelectedBackground.get(); }
    void setSelectedBackgroundView(const Ref<View>& view);
    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle style);

    bool isSelected() const { return m_bSelected; }
    virtual void setSelected(bool bSelected, bool bAnimated = false);
    bool isHighlighted() const { return m_bHighlighted; }
    virtual void setHighlighted(bool bHighlighted, bool bAnimated = false);

    // Editing mode shows the delete mark on the left; the confirmation shows the delete button
    // on the right (after a swipe or a tap on the mark).
    bool isEditing() const { return m_bEditing; }
    virtual void setEditing(bool bEditing, bool bAnimated = false);
    bool showsDeleteConfirmation() const { return m_bConfirming; }
    void showDeleteConfirmation(const std::string& title);
    void hideDeleteConfirmation();
    // The confirmation's button, or null while hidden.
    Button* deleteButton() const { return m_bConfirming ? m_pDeleteButton.get() : nullptr; }
    // The delete mark shown while editing (a tap asks for the confirmation).
    View* editingControl() const { return m_pEditingControl.get(); }

    // The table's part: how grouped cells draw their background, and who hears the editing
    // controls and the detail disclosure button. The handlers are owned by the table.
    void setGroupedPosition(GroupedPosition position);
    GroupedPosition groupedPosition() const { return m_groupedPosition; }
    // The line under the row in the plain style (clear: none).
    void setSeparatorColour(const Colour& colour);
    void setEditingHandlers(std::function<void(TableViewCell&)> onMark, std::function<void(TableViewCell&)> onDelete,
                            std::function<void(TableViewCell&)> onAccessory);

    // Clears selection, highlight, editing controls and the alpha a deletion left; a cell
    // leaving the reuse pool hears it before the data source fills it again.
    virtual void prepareForReuse();
    void layoutSubviews() override;
    void applyInterfaceDefaults() override;

private:
    void makeLabels();
    void updateSelectionLook();
    void updateAccessory();

    TableViewCellStyle m_style = TableViewCellStyle::Default;
    std::string m_sReuseIdentifier;
    Ref<View> m_pContent;
    Ref<Label> m_pText;
    Ref<Label> m_pDetail;          // null in the Default style
    Ref<ImageView> m_pImage;
    TableViewCellAccessory m_accessory = TableViewCellAccessory::None;
    Ref<View> m_pAccessoryView;    // custom, or null
    Ref<View> m_pTypeAccessory;    // drawn for the accessory type, or null
    Ref<View> m_pBackground;
    Ref<View> m_pSelectedBackground;
    Ref<View> m_pDefaultSelected;  // the selection style's background
    TableViewCellSelectionStyle m_selectionStyle = TableViewCellSelectionStyle::Blue;
    bool m_bSelected = false;
    bool m_bHighlighted = false;
    bool m_bEditing = false;
    bool m_bConfirming = false;
    Ref<View> m_pEditingControl;
    Ref<Button> m_pDeleteButton;
    Ref<View> m_pSeparator;        // a one-point line at the bottom, or null
    GroupedPosition m_groupedPosition = GroupedPosition::None;
    std::function<void(TableViewCell&)> m_onMark;
    std::function<void(TableViewCell&)> m_onDelete;
    std::function<void(TableViewCell&)> m_onAccessory;
};

extern const char* const TABLE_CELL_STYLE_NAMES[4];
extern const char* const TABLE_CELL_ACCESSORY_NAMES[4];
extern const char* const TABLE_CELL_SELECTION_STYLE_NAMES[3];

} // namespace platform::ui
