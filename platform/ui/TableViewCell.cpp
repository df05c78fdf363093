// A table view cell.
#include "ui/TableViewCell.h"

#include "objects/ClassDefinition.h"
#include "ui/Animation.h"
#include "ui/GraphicsContext.h"
#include "ui/Properties.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::ui {

// The three name tables go to addEnumSetter() in staticClass(), so an entry added, dropped or
// moved here has to keep in step with the enum it names.
const char* const TABLE_CELL_STYLE_NAMES[4] = {"default", "value1", "value2", "subtitle"};
const char* const TABLE_CELL_ACCESSORY_NAMES[4] = {"none", "disclosureIndicator", "detailDisclosureButton", "checkmark"};
const char* const TABLE_CELL_SELECTION_STYLE_NAMES[3] = {"none", "blue", "gray"};

namespace {

// Also the gap between an image and the text after it, and between an accessory and the cell's
// right edge.
constexpr double CELL_MARGIN = 10.0;  // points between the cell's edge and its content
const Colour DETAIL_BLUE = Colour::rgb255(56, 84, 135);

// The small pictures the accessories and editing controls draw.
class Glyph : public View {
public:
    // Disclosure and DeleteMark share one drawing branch, a filled disc with a white mark on it;
    // the other two are bare strokes.
    enum Kind { Chevron, Checkmark, Disclosure, DeleteMark };
    explicit Glyph(Kind kind = Chevron) : m_kind(kind)
    {
        // Only the strokes or the disc are painted, so whatever lies behind shows through the
        // rest. With interaction off, a touch goes to the button or control the glyph sits in.
        setOpaque(false);
        setUserInteractionEnabled(false);
    }
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& c, const Rect& r) override
    {
        // The marks are drawn at fixed offsets from this centre, so a larger frame doesn't enlarge
        // them; only the disc's radius follows the size.
        const Point m{r.midX(), r.midY()};
        switch (m_kind) {
        case Chevron:
            c.beginPath();
            c.moveTo({m.x - 3, m.y - 6});
            c.lineTo({m.x + 3, m.y});
            c.lineTo({m.x - 3, m.y + 6});
            c.setStrokeColour(Colour::grey(0.5));
            c.setLineWidth(3);
            c.strokePath();
            break;
        case Checkmark:
            c.beginPath();
            c.moveTo({m.x - 7, m.y});
            c.lineTo({m.x - 2, m.y + 6});
            c.lineTo({m.x + 7, m.y - 7});
            c.setStrokeColour(DETAIL_BLUE);
            c.setLineWidth(3);
            c.strokePath();
            break;
        case Disclosure:
        case DeleteMark: {
            // Half the shorter side, less a point to keep the disc's edge inside the frame: a 22
            // by 22 glyph gets a radius of 10, a 25 by 25 one 11.5.
            const double radius = std::min(r.size.width, r.size.height) / 2 - 1;
            c.beginPath();
            c.addArc(m, radius, 0, 2 * std::numbers::pi);
            c.setFillColour(m_kind == Disclosure ? Colour::rgb255(36, 112, 216) : Colour::rgb255(210, 30, 30));
            c.fillPath();
            c.beginPath();
            if (m_kind == Disclosure) {
                c.moveTo({m.x - 2, m.y - 5});
                c.lineTo({m.x + 3, m.y});
                c.lineTo({m.x - 2, m.y + 5});
            } else {
                c.moveTo({m.x - 5, m.y});
                c.lineTo({m.x + 5, m.y});
            }
            c.setStrokeColour(Colour::white());
            c.setLineWidth(2.5);
            c.strokePath();
            break;
        }
        }
    }

private:
    Kind m_kind;
};

// A grouped cell's background: white with a grey rim, its outer corners rounded.
class GroupedBackground : public View {
public:
    // The position decides which corners are rounded, and bSelected swaps the white fill for the
    // blue gradient. Both are fixed for the view's life, so the cell makes a new view when its
    // position changes.
    explicit GroupedBackground(GroupedPosition position = GroupedPosition::Single, bool bSelected = false)
        : m_position(position), m_bSelected(bSelected)
    {
        setOpaque(false);
        setUserInteractionEnabled(false);
        setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    }
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& c, const Rect& r) override
    {
        // A single row is both the first and the last of its section, so it counts as top and
        // bottom and gets all four corners rounded.
        const bool bTop = m_position == GroupedPosition::Top || m_position == GroupedPosition::Single;
        const bool bBottom = m_position == GroupedPosition::Bottom || m_position == GroupedPosition::Single;
        // A one-point line spreads half a point to each side of its path, so this inset keeps the
        // whole rim inside the rectangle.
        const Rect in = r.insetBy(0.5, 0.5);
        constexpr double R = 8.0;  // corner radius, points
        const double pi = std::numbers::pi;
        // Builds the path clockwise from the left edge. Each straight line stops R short of a
        // rounded corner, exactly where the arc starts; a square corner uses 0 instead and the
        // lines meet at the point. closePath() draws the left edge.
        auto outline = [&] {
            c.beginPath();
            c.moveTo({in.minX(), in.minY() + (bTop ? R : 0)});
            // Angles grow clockwise here because y points down: pi is the arc's left end and 1.5
            // pi its top, so this one leads from the left edge to the top edge.
            if (bTop)
                c.addArc({in.minX() + R, in.minY() + R}, R, pi, 1.5 * pi);
            c.lineTo({in.maxX() - (bTop ? R : 0), in.minY()});
            if (bTop)
                c.addArc({in.maxX() - R, in.minY() + R}, R, 1.5 * pi, 2 * pi);
            c.lineTo({in.maxX(), in.maxY() - (bBottom ? R : 0)});
            if (bBottom)
                c.addArc({in.maxX() - R, in.maxY() - R}, R, 0, 0.5 * pi);
            c.lineTo({in.minX() + (bBottom ? R : 0), in.maxY()});
            if (bBottom)
                c.addArc({in.minX() + R, in.maxY() - R}, R, 0.5 * pi, pi);
            c.closePath();
        };
        outline();
        // The clip confines the fill to the rounded shape. It has to be undone before the rim is
        // stroked, or it would cut away the outer half of the line; the outline is therefore built
        // a second time after restore().
        c.save();
        c.clipToPath();
        if (m_bSelected) {
            c.drawLinearGradient({0, r.minY()}, Colour::rgb255(5, 140, 245), {0, r.maxY()}, Colour::rgb255(1, 93, 230));
        } else {
            c.setFillColour(Colour::white());
            c.fillRect(r);
        }
        c.restore();
        outline();
        c.setStrokeColour(Colour::grey(0.67));
        c.setLineWidth(1);
        c.strokePath();
    }

private:
    GroupedPosition m_position;
    bool m_bSelected;
};

// A label that paints no background of its own, so the cell's normal or selected background shows
// behind the text. The white highlighted colour takes effect when updateSelectionLook() highlights
// the label.
Ref<Label> makeCellLabel()
{
    auto label = makeRef<Label>();
    label->setBackgroundColour(Colour::clear());
    label->setOpaque(false);
    label->setHighlightedTextColour(Colour::white());
    return label;
}

} // namespace

const ClassInfo& TableViewCell::staticClass()
{
    return platform::defineClassOnce<TableViewCell, View>("TableViewCell", [](ClassInfo& cls) {
        addSetter(cls, "setReuseIdentifier:", &TableViewCell::setReuseIdentifier);
        addEnumSetter(cls, "setStyle:", &TableViewCell::setStyle, TABLE_CELL_STYLE_NAMES);
        addEnumSetter(cls, "setAccessoryType:", &TableViewCell::setAccessoryType, TABLE_CELL_ACCESSORY_NAMES);
        addEnumSetter(cls, "setSelectionStyle:", &TableViewCell::setSelectionStyle, TABLE_CELL_SELECTION_STYLE_NAMES);
    });
}

// The image and labels live in the content view, while backgrounds, accessory, separator, editing
// control and delete button are direct subviews of the cell. Layout can therefore make room for
// the latter by moving or narrowing the content view alone.
TableViewCell::TableViewCell()
{
    setBackgroundColour(Colour::white());
    setClipsToBounds(true);
    setFrame({0, 0, 320, DEFAULT_HEIGHT});
    m_pContent = makeRef<View>();
    m_pContent->setBackgroundColour(Colour::clear());
    m_pContent->setOpaque(false);
    addSubview(m_pContent.get());
    m_pImage = makeRef<ImageView>();
    m_pImage->setBackgroundColour(Colour::clear());
    m_pImage->setContentMode(ContentMode::ScaleAspectFit);
    m_pContent->addSubview(m_pImage.get());
    makeLabels();
}

// The constructor has already made labels for the initial style, so setStyle() rebuilds them only
// when another style is asked for.
Ref<TableViewCell> TableViewCell::make(TableViewCellStyle style, const std::string& reuseIdentifier)
{
    auto cell = makeRef<TableViewCell>();
    cell->setStyle(style);
    cell->m_sReuseIdentifier = reuseIdentifier;
    return cell;
}

void TableViewCell::applyInterfaceDefaults()
{
    setBackgroundColour(Colour::white());
}

// Replaces both labels with new ones for the current style. Text, fonts and colours set on the old
// labels are not carried over, and a pointer to an old label no longer leads to what the cell
// shows.
void TableViewCell::makeLabels()
{
    if (m_pText)
        m_pText->removeFromSuperview();
    if (m_pDetail)
        m_pDetail->removeFromSuperview();
    m_pText = makeCellLabel();
    // Stays null for the Default style, hence the null tests elsewhere. layoutSubviews() uses the
    // detail label untested for the other three styles, so each of their cases below must create
    // it.
    m_pDetail = nullptr;
    switch (m_style) {
    case TableViewCellStyle::Default:
        m_pText->setFont(Font::boldSystemFont(18));
        break;
    case TableViewCellStyle::Value1:
        m_pText->setFont(Font::boldSystemFont(17));
        m_pDetail = makeCellLabel();
        m_pDetail->setFont(Font::systemFont(17));
        m_pDetail->setTextColour(DETAIL_BLUE);
        m_pDetail->setTextAlignment(TextAlignment::Right);
        break;
    case TableViewCellStyle::Value2:
        m_pText->setFont(Font::boldSystemFont(12));
        m_pText->setTextColour(DETAIL_BLUE);
        m_pText->setTextAlignment(TextAlignment::Right);
        m_pDetail = makeCellLabel();
        m_pDetail->setFont(Font::boldSystemFont(15));
        break;
    case TableViewCellStyle::Subtitle:
        m_pText->setFont(Font::boldSystemFont(17));
        m_pDetail = makeCellLabel();
        m_pDetail->setFont(Font::systemFont(14));
        m_pDetail->setTextColour(Colour::grey(0.5));
        break;
    }
    m_pContent->addSubview(m_pText.get());
    if (m_pDetail)
        m_pContent->addSubview(m_pDetail.get());
    setNeedsLayout();
}

void TableViewCell::setStyle(TableViewCellStyle style)
{
    // Asking for the same style keeps the labels, and with them the text already set.
    if (style == m_style && m_pText)
        return;
    m_style = style;
    makeLabels();
}

// The type is remembered even while a custom accessory view hides its effect, so setting that view
// to null brings the type's own accessory back.
void TableViewCell::setAccessoryType(TableViewCellAccessory accessory)
{
    m_accessory = accessory;
    updateAccessory();
}

void TableViewCell::setAccessoryView(const Ref<View>& view)
{
    // The old view must leave the cell before the member is overwritten, as updateAccessory()
    // removes only the view built for the accessory type.
    if (m_pAccessoryView)
        m_pAccessoryView->removeFromSuperview();
    m_pAccessoryView = view;
    updateAccessory();
}

// Returns the button without any handler; updateAccessory() adds the one that reports the tap. The
// 25-point glyph at (2, 3) has its centre at (14.5, 15.5), the middle of the 29 by 31 button.
Ref<Button> TableViewCell::detailDisclosureButton()
{
    auto button = View::make<Button>({0, 0, 29, 31});
    button->setOpaque(false);
    auto glyph = makeRef<Glyph>(Glyph::Disclosure);
    glyph->setFrame({2, 3, 25, 25});
    glyph->setUserInteractionEnabled(false);
    button->addSubview(glyph.get());
    return button;
}

// Drops the accessory built for the type and decides again: a custom view wins over the type, and
// the type None leaves nothing. Layout is then needed because the content's width depends on the
// accessory.
void TableViewCell::updateAccessory()
{
    if (m_pTypeAccessory) {
        m_pTypeAccessory->removeFromSuperview();
        m_pTypeAccessory = nullptr;
    }
    if (m_pAccessoryView) {
        addSubview(m_pAccessoryView.get());
    } else if (m_accessory == TableViewCellAccessory::DetailDisclosureButton) {
        Ref<Button> button = detailDisclosureButton();
        // The cell holds the button, so the handler captures a plain this; a Ref would make the
        // two keep each other alive. m_onAccessory is looked up at the tap, so handlers set after
        // the button was made still work.
        button->addHandler([this](Control&, ControlEvent) {
            if (m_onAccessory)
                m_onAccessory(*this);
        }, TouchUpInside);
        m_pTypeAccessory = button;
        addSubview(button.get());
    } else if (m_accessory != TableViewCellAccessory::None) {
        m_pTypeAccessory = makeRef<Glyph>(m_accessory == TableViewCellAccessory::Checkmark ? Glyph::Checkmark : Glyph::Chevron);
        // Only the size counts here: layoutSubviews() keeps it and works out the position from the
        // cell's bounds.
        m_pTypeAccessory->setFrame({0, 0, 20, 20});
        addSubview(m_pTypeAccessory.get());
    }
    setNeedsLayout();
}

// Index 0 puts the view beneath all other subviews, including a selected background that is
// already showing. Null just removes the old one.
void TableViewCell::setBackgroundView(const Ref<View>& view)
{
    if (m_pBackground)
        m_pBackground->removeFromSuperview();
    m_pBackground = view;
    if (view)
        insertSubview(view.get(), 0);
    setNeedsLayout();
}

// A custom view takes the place of the default selected background; with null,
// updateSelectionLook() goes back to the default when the cell is next lit.
void TableViewCell::setSelectedBackgroundView(const Ref<View>& view)
{
    if (m_pSelectedBackground)
        m_pSelectedBackground->removeFromSuperview();
    m_pSelectedBackground = view;
    updateSelectionLook();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style)
{
    m_selectionStyle = style;
    m_pDefaultSelected = nullptr;
    updateSelectionLook();
}

void TableViewCell::setGroupedPosition(GroupedPosition position)
{
    if (position == m_groupedPosition)
        return;
    m_groupedPosition = position;
    m_pDefaultSelected = nullptr;
    if (position == GroupedPosition::None) {
        setBackgroundColour(Colour::white());
        // The cast tells the cell's own grouped background from a view the caller set. Only the
        // former is removed or replaced here and below; a caller's background stays through every
        // change of position.
        if (m_pBackground && dynamic_cast<GroupedBackground*>(m_pBackground.get()) != nullptr)
            setBackgroundView(nullptr);
    } else {
        // A white cell would fill the corners outside the rounded outline, so the cell itself
        // turns clear and the background view does the painting.
        setBackgroundColour(Colour::clear());
        setOpaque(false);
        if (!m_pBackground || dynamic_cast<GroupedBackground*>(m_pBackground.get()) != nullptr)
            setBackgroundView(makeRef<GroupedBackground>(position));
    }
    updateSelectionLook();
}

// A colour with zero alpha means no separator and removes the view. Otherwise one view is made on
// first use and recoloured afterwards, so only a new one needs a layout pass.
void TableViewCell::setSeparatorColour(const Colour& colour)
{
    if (colour.a <= 0.0) {
        if (m_pSeparator)
            m_pSeparator->removeFromSuperview();
        m_pSeparator = nullptr;
        return;
    }
    if (!m_pSeparator) {
        m_pSeparator = makeRef<View>();
        m_pSeparator->setUserInteractionEnabled(false);
        addSubview(m_pSeparator.get());
        setNeedsLayout();
    }
    m_pSeparator->setBackgroundColour(colour);
}

// Replaces all three handlers at once. An empty function is allowed: each control checks its
// handler before calling it.
void TableViewCell::setEditingHandlers(std::function<void(TableViewCell&)> onMark, std::function<void(TableViewCell&)> onDelete,
                                       std::function<void(TableViewCell&)> onAccessory)
{
    m_onMark = std::move(onMark);
    m_onDelete = std::move(onDelete);
    m_onAccessory = std::move(onAccessory);
}

// Brings backgrounds and label colours in line with the selected and highlighted flags; the
// setters change state and then call this. It can be called repeatedly, as a background already in
// place is left alone.
void TableViewCell::updateSelectionLook()
{
    const bool bShow = (m_bSelected || m_bHighlighted) && m_selectionStyle != TableViewCellSelectionStyle::None;
    View* shown = m_pSelectedBackground.get();
    // The default background is built only when the cell is first lit without a custom one, then
    // kept for later selections.
    if (shown == nullptr && bShow) {
        if (!m_pDefaultSelected) {
            if (m_groupedPosition != GroupedPosition::None) {
                m_pDefaultSelected = makeRef<GroupedBackground>(m_groupedPosition, true);
            } else {
                m_pDefaultSelected = makeRef<View>();
                m_pDefaultSelected->setBackgroundColour(m_selectionStyle == TableViewCellSelectionStyle::Gray
                                                            ? Colour::grey(0.72)
                                                            : Colour::rgb255(4, 120, 240));
            }
        }
        shown = m_pDefaultSelected.get();
    }
    // Takes away whichever background should not show: both when the cell is unlit, or the default
    // one when a custom view has been set while it was up.
    for (View* v : {m_pSelectedBackground.get(), m_pDefaultSelected.get()})
        if (v != nullptr && (v != shown || !bShow))
            v->removeFromSuperview();
    if (bShow && shown != nullptr && shown->superview() != this) {
        shown->setFrame(bounds());
        shown->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        // Above the background, under the content.
        if (m_pBackground && m_pBackground->superview() == this)
            insertSubviewAbove(shown, m_pBackground.get());
        else
            insertSubview(shown, 0);
    }
    const bool bLit = bShow;
    m_pText->setHighlighted(bLit);
    if (m_pDetail)
        m_pDetail->setHighlighted(bLit);
    m_pImage->setHighlighted(bLit);
}

// Only an animated deselection fades; selecting takes effect at once even with bAnimated set. The
// flag changes first, so isolated calls to updateSelectionLook() during the fade already see the
// new state.
void TableViewCell::setSelected(bool bSelected, bool bAnimated)
{
    m_bSelected = bSelected;
    if (!bAnimated || bSelected) {
        updateSelectionLook();
        return;
    }
    // Deselection fades the selected background out.
    View* shown = m_pSelectedBackground ? m_pSelectedBackground.get() : m_pDefaultSelected.get();
    // With no selected background on screen there is nothing to fade, so the look is just brought
    // up to date.
    if (shown == nullptr || shown->superview() != this) {
        updateSelectionLook();
        return;
    }
    // The completion handler holds both Refs, so the cell and the fading view live until the
    // animation ends even if the table lets go of the cell meanwhile.
    Ref<TableViewCell> keep(this);
    Ref<View> fading(shown);
    Animator::animate(0.3, [&] { fading->setAlpha(0.0); }, [keep, fading](bool) {
        // The view is used again for the next selection, so its alpha must return to 1. The update
        // after it goes by the flags at that moment: a cell selected again during the fade keeps
        // its background.
        fading->setAlpha(1.0);
        keep->updateSelectionLook();
    });
    // The text goes back to its normal colour at once instead of staying white over a fading
    // background.
    m_pText->setHighlighted(false);
    if (m_pDetail)
        m_pDetail->setHighlighted(false);
}

// The animation flag is ignored. Highlight and selection share one look, so ending the highlight
// of a selected cell leaves it lit.
void TableViewCell::setHighlighted(bool bHighlighted, bool)
{
    m_bHighlighted = bHighlighted;
    updateSelectionLook();
}

// The delete mark is made the first time editing starts and kept for later; outside editing it is
// only taken out of the cell. Ending editing also closes an open delete confirmation.
void TableViewCell::setEditing(bool bEditing, bool bAnimated)
{
    if (bEditing == m_bEditing)
        return;
    m_bEditing = bEditing;
    if (!bEditing)
        hideDeleteConfirmation();
    if (bEditing && !m_pEditingControl) {
        auto mark = View::make<Control>({0, 0, EDITING_INDENT, 0});
        mark->setBackgroundColour(Colour::clear());
        mark->setOpaque(false);
        auto glyph = makeRef<Glyph>(Glyph::DeleteMark);
        glyph->setFrame({5, 0, 22, 22});
        // The glyph has to stay the control's first subview, because layoutSubviews() centres the
        // front one.
        mark->addSubview(glyph.get());
        static_cast<Control&>(*mark).addHandler([this](Control&, ControlEvent) {
            if (m_onMark)
                m_onMark(*this);
        }, TouchUpInside);
        m_pEditingControl = mark;
    }
    if (m_pEditingControl) {
        if (bEditing)
            addSubview(m_pEditingControl.get());
        else
            m_pEditingControl->removeFromSuperview();
    }
    setNeedsLayout();
    // The old frame must be read before layoutIfNeeded(), which moves the content to its final
    // place. The animation then puts the old frame back and slides to the new one.
    const Rect before = m_pContent->frame();
    layoutIfNeeded();
    if (bAnimated) {
        // Slide the content to its new place.
        const Rect after = m_pContent->frame();
        m_pContent->setFrame(before);
        Animator::animate(0.3, [&] { m_pContent->setFrame(after); });
    }
}

// The button is built once and kept, but its title is set on each call, as it can differ from row
// to row.
void TableViewCell::showDeleteConfirmation(const std::string& title)
{
    if (!m_pDeleteButton) {
        m_pDeleteButton = Button::withType(ButtonType::Custom);
        m_pDeleteButton->setBackgroundColour(Colour::rgb255(200, 30, 30));
        m_pDeleteButton->setFont(Font::boldSystemFont(15));
        m_pDeleteButton->addHandler([this](Control&, ControlEvent) {
            // The delete handler may make the table drop this cell, so a Ref keeps it alive until
            // the call returns. The confirmation is closed first, so the handler finds the cell in
            // its normal state.
            Ref<TableViewCell> keep(this);
            hideDeleteConfirmation();
            if (m_onDelete)
                m_onDelete(*this);
        }, TouchUpInside);
    }
    m_pDeleteButton->setTitle(title, StateNormal);
    // Must be set before the layout below, which places the button and narrows the content only
    // while this flag is true.
    m_bConfirming = true;
    addSubview(m_pDeleteButton.get());
    setNeedsLayout();
    layoutIfNeeded();
}

void TableViewCell::hideDeleteConfirmation()
{
    // The flag is set only after the button exists, so this test also guards the use of
    // m_pDeleteButton below.
    if (!m_bConfirming)
        return;
    m_bConfirming = false;
    m_pDeleteButton->removeFromSuperview();
    setNeedsLayout();
}

// Clears selection, highlight, confirmation, alpha and hidden state only. Text, image, accessory
// and editing state stay from the previous row, so whoever refills the cell has to set them,
// including those the new row leaves empty.
void TableViewCell::prepareForReuse()
{
    m_bSelected = false;
    m_bHighlighted = false;
    hideDeleteConfirmation();
    updateSelectionLook();
    setAlpha(1.0);
    setHidden(false);
}

// Works inwards: backgrounds fill the cell, then the editing control takes space from the left and
// the delete button or accessory from the right. The content view gets what lies between, and
// image and labels are placed within it.
void TableViewCell::layoutSubviews()
{
    const Rect b = bounds();
    if (m_pBackground)
        m_pBackground->setFrame(b);
    for (View* v : {m_pSelectedBackground.get(), m_pDefaultSelected.get()})
        if (v != nullptr)
            v->setFrame(b);
    double left = 0;
    double right = b.size.width;
    if (m_bEditing && m_pEditingControl) {
        m_pEditingControl->setFrame({0, 0, EDITING_INDENT, b.size.height});
        if (!m_pEditingControl->subviews().empty())
            m_pEditingControl->subviews().front()->setCenter({EDITING_INDENT / 2 + 2, b.size.height / 2});
        left = EDITING_INDENT;
    }
    View* accessory = m_pAccessoryView ? m_pAccessoryView.get() : m_pTypeAccessory.get();
    if (m_bConfirming) {
        // The title's width plus 16, but at least 64. In a cell 320 wide, a title of 40 gives 56,
        // raised to 64: the button starts at 248 and the content ends at 240, 8 points before it.
        const double w = std::max(64.0, m_pDeleteButton->sizeThatFits({200, b.size.height}).width + 16);
        m_pDeleteButton->setFrame({b.size.width - w - 8, std::floor((b.size.height - 30) / 2), w, 30});
        right = b.size.width - w - 16;
        if (accessory != nullptr)
            accessory->setHidden(true);
    } else if (accessory != nullptr && !m_bEditing) {
        // Undoes the hiding done by the other two branches, since the accessory gives way to the
        // delete button and to editing mode.
        accessory->setHidden(false);
        const Size s = accessory->frame().size;
        accessory->setFrame({b.size.width - CELL_MARGIN - s.width, std::floor((b.size.height - s.height) / 2), s.width, s.height});
        // Even a narrow accessory reserves ACCESSORY_WIDTH less the margin, so cells with
        // different small accessories end their content at the same place; a wider one reserves
        // its own width.
        right = b.size.width - CELL_MARGIN - std::max(s.width, ACCESSORY_WIDTH - CELL_MARGIN) - 4;
    } else if (accessory != nullptr) {
        accessory->setHidden(true);
    }
    m_pContent->setFrame({left, 0, std::max(0.0, right - left), b.size.height});
    if (m_pSeparator) {
        m_pSeparator->setFrame({0, b.size.height - 1, b.size.width, 1});
        // Backgrounds, accessories and buttons can be added after the separator, so it is raised
        // again at each layout to stay visible.
        bringSubviewToFront(m_pSeparator.get());
    }

    const Rect c = m_pContent->bounds();
    double x = CELL_MARGIN;
    if (m_pImage->image() != nullptr && m_style != TableViewCellStyle::Value2) {
        const Size img = m_pImage->image()->size();
        // An image is shrunk to the content's height but never enlarged: one of 60 by 80 in a
        // content 40 high becomes 30 by 40. It starts at x = 7 and ends at 37, so the text begins
        // at 47. An image of zero height gets zero width, which avoids a division by zero.
        const double h = std::min(img.height, c.size.height);
        const double w = img.height > 0 ? img.width * h / img.height : 0;
        m_pImage->setHidden(false);
        m_pImage->setFrame({std::floor(x - CELL_MARGIN / 2 + 2), std::floor((c.size.height - h) / 2), w, h});
        x = m_pImage->frame().maxX() + CELL_MARGIN;
    } else {
        m_pImage->setHidden(true);
    }
    const double w = std::max(0.0, c.size.width - x - CELL_MARGIN);
    const double h = c.size.height;
    switch (m_style) {
    case TableViewCellStyle::Default:
        m_pText->setFrame({x, 0, w, h});
        break;
    case TableViewCellStyle::Value1: {
        // The detail text gets its width first and the main text takes the rest. With x = 10, w =
        // 280 and a detail 100 wide, the detail starts at 190 and the text gets at most 174,
        // ending 6 points before it.
        const double detailWidth = std::min(w, m_pDetail->sizeThatFits({w, h}).width);
        const double textWidth = std::max(0.0, std::min(m_pText->sizeThatFits({w, h}).width, w - detailWidth - 6));
        m_pText->setFrame({x, 0, textWidth, h});
        m_pDetail->setFrame({x + w - detailWidth, 0, detailWidth, h});
        break;
    }
    case TableViewCellStyle::Value2: {
        // The right-aligned label fills the first 24 percent and the detail the remainder. For a
        // content 300 wide the column is 72: the label runs from 10 to 72, the detail from 78 to
        // 290.
        const double column = std::floor(c.size.width * 0.24);
        m_pText->setFrame({CELL_MARGIN, 0, column - CELL_MARGIN, h});
        m_pDetail->setFrame({column + 6, 0, std::max(0.0, c.size.width - column - 6 - CELL_MARGIN), h});
        break;
    }
    case TableViewCellStyle::Subtitle: {
        const double top = std::ceil(m_pText->font().lineHeight());
        const double bottom = std::ceil(m_pDetail->font().lineHeight());
        // Centres the two lines as one block: heights of 21 and 17 in a cell 44 high give y = 3,
        // so the text covers 3 to 24 and the detail 24 to 41. Lines too tall for the cell give a
        // negative y and the cell clips them.
        const double y = std::floor((h - top - bottom) / 2);
        m_pText->setFrame({x, y, w, top});
        m_pDetail->setFrame({x, y + top, w, bottom});
        break;
    }
    }
}

} // namespace platform::ui
