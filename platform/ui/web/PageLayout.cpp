// litehtml's document container on the toolkit: fonts are the toolkit's, text and boxes are drawn
// with Cairo, pictures come from the web view's picture source.
#include "ui/web/PageLayout.h"

#include "runloop/RunLoop.h"
#include "ui/Font.h"
#include "ui/web/CssNumbers.h"
#include "ui/web/HtmlParse.h"
#include "ui/web/PageDocument.h"
#include "ui/web/PageDrawing.h"
#include "ui/web/PageLayoutBudget.h"
#include "ui/web/PageStages.h"
#include "ui/web/PageTask.h"
#include "ui/web/WebUrl.h"

#include <cairo.h>
#include <gumbo.h>
#include <litehtml.h>
#include <litehtml/el_anchor.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_para.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_tr.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <tuple>
#include <type_traits>

namespace litehtml {
// The list item, which numbers the items of ordered lists as they are laid out; the engine's
// installed headers leave its class out, so it is declared here as the engine defines it.
class el_li : public html_tag {
    bool m_index_initialized = false;

public:
    explicit el_li(const std::shared_ptr<document>& doc);
    int render(int x, int y, int max_width, bool second_pass = false) override;
};
} // namespace litehtml
static_assert(sizeof(litehtml::html_tag) == 0x4f0 && sizeof(litehtml::el_li) == 0x4f0,
              "the list item's class is declared as the installed engine has it");

namespace platform::ui {

namespace {

std::atomic<int> s_nLayoutsRunning{0};
std::mutex s_limitsMutex;
PageLayoutLimits s_defaultLimits;

// The span a table cell's attribute may give, as HTML's table model clamps it: the grid the
// engine builds holds every column and row a cell spans.
constexpr long kMaxColumnSpan = 1'000;
constexpr long kMaxRowSpan = 65'534;

// An HTML non-negative integer clamped to [1, max]; 1 when the text holds none, as the engine
// reads a missing span.
std::string clampedSpan(const char* text, long max)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f')
        ++text;
    if (*text == '+')
        ++text;
    long value = 0;
    bool bDigits = false;
    for (; *text >= '0' && *text <= '9'; ++text) {
        bDigits = true;
        value = std::min(max, value * 10 + (*text - '0'));
    }
    return std::to_string(bDigits ? std::clamp(value, 1L, max) : 1L);
}

// An element of the engine's class Base that answers to the layout's budget: every match
// against a selector and every layout of it is a step (the engine's matching of descendant
// selectors may take time exponential in the page's depth without allocating), its computed
// font size is clamped as browsers clamp it (so that sizes in em nested deep never overflow
// the engine's integers), and a table cell's spans are clamped before the engine reads them.
template <class Base>
class Bounded final : public Base {
public:
    using Base::Base;
    using Base::select;

    int select(const litehtml::css_selector& selector, bool bApplyPseudo = true) override
    {
        PageLayoutBudget::step();
        return Base::select(selector, bApplyPseudo);
    }
    int render(int x, int y, int maxWidth, bool bSecondPass = false) override
    {
        PageLayoutBudget::step();
        return Base::render(x, y, maxWidth, bSecondPass);
    }
    void init_font() override
    {
        Base::init_font();
        this->m_font_size = std::clamp(this->m_font_size, 0, static_cast<int>(kMaxCssFontPixels));
    }
    void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* value) override
    {
        if constexpr (std::is_same_v<Base, litehtml::el_td>) {
            if (name != nullptr && value != nullptr && (std::strcmp(name, "colspan") == 0 || std::strcmp(name, "rowspan") == 0)) {
                const std::string clamped = clampedSpan(value, name[0] == 'c' ? kMaxColumnSpan : kMaxRowSpan);
                Base::set_attr(name, clamped.c_str());
                return;
            }
        }
        Base::set_attr(name, value);
    }
};

// The engine's element for the tag (its own choice of class, bounded); null for the few it
// makes itself (the head's elements, which neither nest nor are laid out).
litehtml::element::ptr boundedElement(const char* tag, const std::shared_ptr<litehtml::document>& doc)
{
    const auto is = [tag](const char* name) { return std::strcmp(tag, name) == 0; };
    if (is("script") || is("style") || is("link") || is("title") || is("base"))
        return nullptr;
    if (is("br"))
        return std::make_shared<Bounded<litehtml::el_break>>(doc);
    if (is("p"))
        return std::make_shared<Bounded<litehtml::el_para>>(doc);
    if (is("img"))
        return std::make_shared<Bounded<litehtml::el_image>>(doc);
    if (is("table"))
        return std::make_shared<Bounded<litehtml::el_table>>(doc);
    if (is("td") || is("th"))
        return std::make_shared<Bounded<litehtml::el_td>>(doc);
    if (is("a"))
        return std::make_shared<Bounded<litehtml::el_anchor>>(doc);
    if (is("tr"))
        return std::make_shared<Bounded<litehtml::el_tr>>(doc);
    if (is("body"))
        return std::make_shared<Bounded<litehtml::el_body>>(doc);
    if (is("div"))
        return std::make_shared<Bounded<litehtml::el_div>>(doc);
    if (is("font"))
        return std::make_shared<Bounded<litehtml::el_font>>(doc);
    if (is("li"))
        return std::make_shared<Bounded<litehtml::el_li>>(doc);
    return std::make_shared<Bounded<litehtml::html_tag>>(doc);
}

void setColour(cairo_t* cr, const litehtml::web_color& colour)
{
    cairo_set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0);
}

std::atomic<uint64_t> s_nMainThreadElements{0};

struct PageFont {
    Ref<Font> font;
    unsigned decoration = 0;
};

} // namespace

class PageLayout::Container final : public litehtml::document_container, private PageDrawing::Painter {
public:
    explicit Container(ImageSource images) : m_images(std::move(images))
    {
        m_context.load_master_stylesheet(defaultPageStyles());
        // The engine cannot lay out a root element displayed as a part of a table (it looks for
        // the root's parent and crashes): the root stays a block, whatever the page says.
        m_rootStyles.parse_stylesheet("html { display: block !important; }", "", nullptr, nullptr);
        m_rootStyles.sort_selectors();
    }

    void layout(const std::string& html, const std::string& baseUrl, int width, int viewportHeight)
    {
        m_document.reset();
        m_elements.clear();
        m_fonts.clear();
        m_sBaseUrl = baseUrl;
        m_sHtml = html;
        m_nWidth = std::max(1, width);
        m_nViewportHeight = std::max(1, viewportHeight);
        // Until the engine asks for the media's features, it is reading the page into elements
        // (the parser's tree is freed then); an overrun during the read frees the tree here.
        PageLayoutBudget::beginParse();
        try {
            m_document = litehtml::document::createFromUTF8(m_sHtml.c_str(), this, &m_context, &m_rootStyles);
        } catch (...) {
            PageLayoutBudget::abandonParse();
            throw;
        }
        render();
    }

    void relayout(int width, int viewportHeight)
    {
        if (m_document == nullptr)
            return;
        // A new document: litehtml keeps sizes from its first pass (pictures that were not
        // there yet), so the page is read again.
        layout(std::string(m_sHtml), std::string(m_sBaseUrl), width, viewportHeight);
    }

    void render()
    {
        m_elements.clear();
        if (m_document == nullptr)
            return;
        m_document->render(m_nWidth);
        index(m_document->root());
        if (RunLoop::isMainThread())
            s_nMainThreadElements += m_elements.size();
        record();
    }

    // The page's drawing, written down once as it is laid out: the engine walks the whole page
    // here, on the layout's thread and within its budget, and every drawing of it after replays
    // its operations, in the same order, moved to where it is drawn; a drawing spread over frames
    // goes on from the operation it stopped at, with no walk of what came before. The operations
    // are kept in page coordinates; those of boxes fixed to the view are drawn with the engine's
    // view at kFixedMark, told apart by it, and are not moved with the page. The pictures drawn
    // within the page are noted with the sizes they are drawn at (scalePictures()).
    void record()
    {
        m_drawing.clear();
        m_backgrounds.clear();
        m_borders.clear();
        m_texts.clear();
        m_markers.clear();
        m_drawnPictures.clear();
        m_bRecording = true;
        struct Recording {
            Container& c;
            ~Recording() { c.m_bRecording = false; }
        } recording{*this};
        const litehtml::position all(-kRecordedReach, -kRecordedReach, 2 * kRecordedReach, 2 * kRecordedReach);
        m_drawing.setArea(Rect{{0, 0}, {static_cast<double>(std::max(m_document->width(), m_nWidth) + 1),
                                        static_cast<double>(m_document->height() + 1)}});
        m_document->draw(0, 0, 0, &all);
        m_drawing.finish();
    }

    void index(const litehtml::element::ptr& element)
    {
        if (element == nullptr)
            return;
        if (const char* number = element->get_attr(PageDocument::kNumberAttribute))
            m_elements[std::atoi(number)] = element;
        for (size_t i = 0; i < element->get_children_count(); ++i)
            index(element->get_child(static_cast<int>(i)));
    }

    Size contentSize() const
    {
        if (m_document == nullptr)
            return {};
        return {static_cast<double>(std::max(m_document->width(), m_nWidth)), static_cast<double>(m_document->height())};
    }

    ~Container()
    {
        for (auto& [key, surface] : m_scaled)
            cairo_surface_destroy(surface);
    }

    void draw(cairo_t* cr, Point origin, const Rect& clip, PageDrawShare* share = nullptr)
    {
        if (m_document == nullptr)
            return;
        m_pCairo = cr;
        m_drawing.replay(cr, origin, clip, share, *this);
        m_pCairo = nullptr;
    }

    // PageDrawing::Painter: an operation written down, drawn where it is drawn now.
    void paint(const PageDrawing::Op& op, int dx, int dy) override
    {
        cairo_t* cr = m_pCairo;
        switch (op.kind) {
        case PageDrawing::OpKind::Background: {
            const litehtml::background_paint& recorded = m_backgrounds[op.index];
            // Looked at before it is copied (its addresses are strings).
            double x = PageDrawing::movedX(recorded.clip_box.x, dx), y = PageDrawing::movedY(recorded.clip_box.y, dy);
            double w = recorded.clip_box.width, h = recorded.clip_box.height;
            if (!m_drawing.inArea(x, y, w, h))
                break;
            litehtml::background_paint bg = recorded;
            bg.clip_box = moved(bg.clip_box, dx, dy);
            bg.origin_box = moved(bg.origin_box, dx, dy);
            bg.border_box = moved(bg.border_box, dx, dy);
            bg.position_x = PageDrawing::movedX(bg.position_x, dx);
            bg.position_y = PageDrawing::movedY(bg.position_y, dy);
            paintBackground(cr, bg);
            break;
        }
        case PageDrawing::OpKind::Borders: {
            const BordersOp& borders = m_borders[op.index];
            paintBorders(cr, borders.borders, moved(borders.box, dx, dy));
            break;
        }
        case PageDrawing::OpKind::Text: {
            const TextOp& text = m_texts[op.index];
            const litehtml::position pos = moved(text.pos, dx, dy);
            if (m_drawing.nearArea(boxOf(pos)))
                paintText(cr, text.text, text.font, text.colour, pos);
            break;
        }
        case PageDrawing::OpKind::Marker: {
            litehtml::list_marker marker = m_markers[op.index];
            marker.pos = moved(marker.pos, dx, dy);
            paintMarker(cr, marker);
            break;
        }
        case PageDrawing::OpKind::Clip:
        case PageDrawing::OpKind::Unclip:
            break;  // PageDrawing's
        }
    }

    // A box recorded, where it is drawn: moved with the page, or one fixed to the view, as the
    // engine draws those.
    static litehtml::position moved(litehtml::position pos, int dx, int dy)
    {
        pos.x = PageDrawing::movedX(pos.x, dx);
        pos.y = PageDrawing::movedY(pos.y, dy);
        return pos;
    }
    static PageDrawing::Box boxOf(const litehtml::position& pos) { return {pos.x, pos.y, pos.width, pos.height}; }

    // Scales, once, each picture drawn smaller than it is to the size it is drawn at (the
    // drawing then copies it as it is, in time with the pixels it covers, where scaling it as it
    // draws reads every pixel of the picture), within the layout's budget: each copy is a step,
    // its bytes held by the layout, the pictures read for all the copies PageStages'
    // kMaxScaledSourcePixels at most (a picture past it is drawn with a filter whose time goes
    // with the pixels it covers). Run once the page is laid out, on the layout's thread.
    void scalePictures()
    {
        if (m_document == nullptr)
            return;
        int64_t sourcePixels = 0;
        for (const auto& [url, w, h] : m_drawnPictures) {
            PageLayoutBudget::step();
            const Ref<Image> image = m_images(url);
            if (image == nullptr || m_scaled.count({url, w, h}) != 0 || w > image->width() || h > image->height() ||
                (w == image->width() && h == image->height()))
                continue;
            const int64_t pixels = static_cast<int64_t>(image->width()) * image->height();
            const int64_t bytes = static_cast<int64_t>(w) * h * 4;
            if (sourcePixels + pixels > PageStages::kMaxScaledSourcePixels || m_nScaledBytes + bytes > PageStages::kMaxScaledBytes)
                continue;
            if (PageLayoutBudget* budget = PageLayoutBudget::current()) {
                budget->charge(bytes);
                budget->add(bytes);
            }
            sourcePixels += pixels;
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            m_scaled.emplace(std::make_tuple(url, w, h), surface);
            m_nScaledBytes += bytes;
            cairo_t* cr = cairo_create(surface);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image->surface());
            cairo_matrix_t matrix;
            cairo_matrix_init_scale(&matrix, static_cast<double>(image->width()) / w, static_cast<double>(image->height()) / h);
            cairo_pattern_set_matrix(pattern, &matrix);
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
            cairo_set_source(cr, pattern);
            cairo_paint(cr);
            cairo_pattern_destroy(pattern);
            cairo_destroy(cr);
            cairo_surface_flush(surface);
        }
        m_drawnPictures.clear();
    }
    size_t scaledPictures() const { return m_scaled.size(); }
    size_t scaledBytes() const { return static_cast<size_t>(m_nScaledBytes); }

    std::optional<Rect> boxOf(int number) const
    {
        const auto it = m_elements.find(number);
        if (it == m_elements.end())
            return std::nullopt;
        return boxOf(it->second);
    }

    static std::optional<Rect> boxOf(const litehtml::element::ptr& element)
    {
        if (element->get_display() == litehtml::display_none || element->skip())
            return std::nullopt;
        const litehtml::position pos = element->get_placement();
        const litehtml::margins padding = element->get_paddings();
        const litehtml::margins borders = element->get_borders();
        return Rect{{static_cast<double>(pos.x - padding.left - borders.left),
                     static_cast<double>(pos.y - padding.top - borders.top)},
                    {static_cast<double>(pos.width + padding.left + padding.right + borders.left + borders.right),
                     static_cast<double>(pos.height + padding.top + padding.bottom + borders.top + borders.bottom)}};
    }

    std::vector<int> elementsAt(Point point) const
    {
        std::vector<int> numbers;
        if (m_document == nullptr || m_document->root() == nullptr)
            return numbers;
        const int x = static_cast<int>(std::floor(point.x));
        const int y = static_cast<int>(std::floor(point.y));
        litehtml::element::ptr element = m_document->root()->get_element_by_point(x, y, x, y);
        if (element == nullptr)
            element = m_document->root();
        // The engine's own search passes over inline blocks; go down into the boxed children
        // (the last drawn on top) that hold the point.
        for (bool bDeeper = true; bDeeper;) {
            bDeeper = false;
            for (size_t i = element->get_children_count(); i-- > 0;) {
                const litehtml::element::ptr child = element->get_child(static_cast<int>(i));
                if (child == nullptr || child->get_attr(PageDocument::kNumberAttribute) == nullptr)
                    continue;
                const litehtml::style_display display = child->get_display();
                if (display == litehtml::display_inline || display == litehtml::display_inline_text ||
                    !child->is_visible())
                    continue;
                const std::optional<Rect> box = boxOf(child);
                if (box && point.x >= box->origin.x && point.y >= box->origin.y &&
                    point.x < box->origin.x + box->size.width && point.y < box->origin.y + box->size.height) {
                    element = child;
                    bDeeper = true;
                    break;
                }
            }
        }
        for (; element != nullptr; element = element->parent())
            if (const char* number = element->get_attr(PageDocument::kNumberAttribute))
                numbers.push_back(std::atoi(number));
        return numbers;
    }

    bool inArea(double& x, double& y, double& w, double& h) const { return m_drawing.inArea(x, y, w, h); }
    // Whether an operation begun is drawn, its clips set: not when they leave nothing of it. Its
    // work is then counted: the pixels it covers, weighed by how they are drawn (in
    // kWorkPerPixel-ths).
    bool drawsOp(double weighedPixels)
    {
        if (!m_drawing.shows())
            return false;
        m_drawing.charge(weighedPixels);
        return true;
    }

    // litehtml::document_container
    litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override
    {
        Font::Face face = Font::Face::System;
        if (weight >= 600)
            face = Font::Face::Bold;
        else if (italic == litehtml::fontStyleItalic)
            face = Font::Face::Italic;
        const PageLayoutBudget::Pause pause;  // the toolkit's font cache is not unwound
        PageFont font{Font::make(face, std::clamp(size, 1, 512)), decoration};
        if (fm != nullptr) {
            fm->ascent = static_cast<int>(std::lround(font.font->ascent()));
            fm->descent = static_cast<int>(std::lround(font.font->descent()));
            fm->height = fm->ascent + fm->descent;
            fm->x_height = static_cast<int>(std::lround(font.font->ascent() * 0.55));
            fm->draw_spaces = decoration != 0;
        }
        m_fonts.push_back(std::move(font));
        return m_fonts.size();
    }
    void delete_font(litehtml::uint_ptr) override {}
    const PageFont* font(litehtml::uint_ptr handle) const
    {
        return handle >= 1 && handle <= m_fonts.size() ? &m_fonts[handle - 1] : nullptr;
    }
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr handle) override
    {
        PageLayoutBudget::step();
        const PageLayoutBudget::Pause pause;
        const PageFont* f = font(handle);
        return f != nullptr && text != nullptr ? static_cast<int>(std::lround(f->font->widthOf(text))) : 0;
    }
    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr handle, litehtml::web_color colour,
                   const litehtml::position& pos) override
    {
        if (m_bRecording && text != nullptr && font(handle) != nullptr)
            addOp(PageDrawing::OpKind::Text, m_texts, TextOp{text, handle, colour, pos}, boxOf(pos));
    }
    void paintText(cairo_t* cr, std::string_view words, litehtml::uint_ptr handle, litehtml::web_color colour,
                   const litehtml::position& pos)
    {
        const PageFont* f = font(handle);
        double shownX = pos.x, shownY = pos.y, shownW = pos.width, shownH = pos.height;
        if (f == nullptr || !inArea(shownX, shownY, shownW, shownH) || !m_drawing.shows())
            return;
        const double baseline = pos.bottom() - std::lround(f->font->descent());
        size_t at = 0;  // the bytes of the text drawn
        Font::Pen pen = Font::Pen::at(pos.left(), baseline);
        PageTextMask run;  // of the run under way, what earlier frames drew of it
        m_drawing.resumeText(at, pen, run);
        if (at == 0)
            m_drawing.charge(shownW * shownH * PageStages::kTextPixelWork);
        // A glyph's work grows with the pixels its face makes it of (a glyph not in the cache is
        // made whole, wherever it lands); one of a colour face is a picture scaled.
        const double size = f->font->pointSize();
        const int64_t glyphWork = PageStages::kGlyphWork +
                                  static_cast<int64_t>(size * size * PageStages::kGlyphPixelWork / PageStages::kWorkPerPixel);
        // Pieces of huge type hold fewer glyphs (one, at hundreds of pixels): a glyph made whole
        // may cost far more than its count, and the clock is read after each piece, so a frame
        // draws no more than one such piece past its share.
        const int64_t pieceWork = glyphWork * PageStages::kColourGlyphFactor;
        const size_t glyphsPerPiece = static_cast<size_t>(
            std::clamp<int64_t>(PageStages::kPieceWork / pieceWork, 1, static_cast<int64_t>(PageStages::kGlyphsPerPiece)));
        cairo_save(cr);
        setColour(cr, colour);
        // A run of one face drawn in several pieces has its glyphs' coverage laid together, added
        // where their edges meet, and composited once, as Cairo lays the glyphs of one call: laid
        // piece by piece, edges that overlap across a piece's end (italics, joined scripts, huge
        // type) would be laid twice. Emoji are laid one by one in a call too.
        bool bGathering = false;  // an alpha group pushed on the context gathers the run's pieces
        const auto gather = [&] {
            cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
            if (run.coverage != nullptr) {
                cairo_set_source(cr, run.coverage.get());
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                cairo_paint(cr);
                run.coverage.reset();
            }
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
            bGathering = true;
        };
        const auto gathered = [&] {
            bGathering = false;
            return std::shared_ptr<cairo_pattern_t>(cairo_pop_group(cr), cairo_pattern_destroy);
        };
        // A piece at a time, each of one face (characters the face lacks, emoji and Chinese, from
        // the fallback faces), the pen going on from one to the next as it does in a line drawn
        // whole; a frame whose share is spent leaves the rest for the next.
        Font::Piece piece = f->font->piece(words, at, glyphsPerPiece);
        for (bool bFirst = true; piece.chars > 0; bFirst = false) {
            if (!bFirst && m_drawing.spent()) {
                if (bGathering)
                    run.coverage = gathered();
                m_drawing.stopInText(at, pen, std::move(run));
                cairo_restore(cr);
                return;
            }
            Font::Piece next = f->font->piece(words, piece.next, glyphsPerPiece);
            const bool bRunGoesOn = next.chars > 0 && next.font == piece.font;
            if (!piece.colour && !bGathering && (bRunGoesOn || run.coverage != nullptr))
                gather();
            m_drawing.charge(0, PageStages::kRunWork + static_cast<int64_t>(piece.chars) *
                                                           (piece.colour ? PageStages::kColourGlyphFactor : 1) * glyphWork);
            Font::showPiece(cr, piece, pen);
            at = piece.next;
            if (bGathering && !bRunGoesOn)
                cairo_mask(cr, gathered().get());
            piece = std::move(next);
        }
        if (bGathering)
            cairo_mask(cr, gathered().get());
        const double width = pen.x - pos.left();
        const double thickness = std::max(1.0, std::round(f->font->pointSize() / 14.0));
        auto line = [&](double y) {
            cairo_rectangle(cr, pos.left(), std::round(y), width, thickness);
            cairo_fill(cr);
        };
        if (f->decoration & litehtml::font_decoration_underline)
            line(baseline + 1);
        if (f->decoration & litehtml::font_decoration_linethrough)
            line(baseline - f->font->ascent() * 0.3);
        if (f->decoration & litehtml::font_decoration_overline)
            line(pos.top());
        cairo_restore(cr);
    }
    int pt_to_px(int pt) const override { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) override
    {
        if (!m_bRecording)
            return;
        litehtml::list_marker kept = marker;
        kept.baseurl = nullptr;  // the engine's, not kept (a marker's picture is not drawn)
        const PageDrawing::Box within = boxOf(kept.pos);
        addOp(PageDrawing::OpKind::Marker, m_markers, std::move(kept), within);
    }
    void paintMarker(cairo_t* cr, const litehtml::list_marker& marker)
    {
        const litehtml::position& pos = marker.pos;
        double x = pos.x, y = pos.y, w = pos.width, h = pos.height;
        if (!inArea(x, y, w, h) || !drawsOp(w * h * PageStages::kFilledPixelWork))
            return;
        cairo_save(cr);
        setColour(cr, marker.color);
        switch (marker.marker_type) {
        case litehtml::list_style_type_circle:
            cairo_arc(cr, pos.x + pos.width / 2.0, pos.y + pos.height / 2.0, pos.width / 2.0 - 0.5, 0, 2 * M_PI);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            break;
        case litehtml::list_style_type_square:
            cairo_rectangle(cr, pos.x, pos.y, pos.width, pos.height);
            cairo_fill(cr);
            break;
        case litehtml::list_style_type_none:
            break;
        default:
            cairo_arc(cr, pos.x + pos.width / 2.0, pos.y + pos.height / 2.0, pos.width / 2.0, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        }
        cairo_restore(cr);
    }
    std::string absolute(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const
    {
        const std::string base = baseurl != nullptr && *baseurl != 0 ? resolveUrl(m_sBaseUrl, baseurl) : m_sBaseUrl;
        return resolveUrl(base, src != nullptr ? src : "");
    }
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override
    {
        m_images(absolute(src, baseurl));
    }
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override
    {
        const Ref<Image> image = m_images(absolute(src, baseurl));
        sz.width = image != nullptr ? image->width() : 0;
        sz.height = image != nullptr ? image->height() : 0;
    }
    void draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) override
    {
        if (!m_bRecording)
            return;
        addOp(PageDrawing::OpKind::Background, m_backgrounds, bg, boxOf(bg.clip_box));
        // A picture drawn within the page (or the view, where it is fixed to it), at the size it
        // is drawn at.
        const litehtml::position clip = moved(bg.clip_box, 0, 0);
        double clipX = clip.x, clipY = clip.y, clipW = clip.width, clipH = clip.height;
        if (inArea(clipX, clipY, clipW, clipH) && !bg.image.empty() && bg.image_size.width > 0 && bg.image_size.height > 0)
            m_drawnPictures.emplace(absolute(bg.image.c_str(), bg.baseurl.c_str()), bg.image_size.width, bg.image_size.height);
    }
    void paintBackground(cairo_t* cr, const litehtml::background_paint& bg)
    {
        double clipX = bg.clip_box.x, clipY = bg.clip_box.y, clipW = bg.clip_box.width, clipH = bg.clip_box.height;
        if (!inArea(clipX, clipY, clipW, clipH))
            return;
        // A colour and a picture each cover the part drawn: a colour filled, a picture copied
        // (scaled to its size by the layout) or sampled as it is drawn.
        const bool bPicture = !bg.image.empty() && bg.image_size.width > 0 && bg.image_size.height > 0;
        const bool bCopied = !bPicture || m_scaled.count({absolute(bg.image.c_str(), bg.baseurl.c_str()),
                                                           bg.image_size.width, bg.image_size.height}) != 0;
        const int64_t pictureWork = !bPicture ? 0 : bCopied ? PageStages::kCopiedPixelWork : PageStages::kSampledPixelWork;
        const int64_t colourWork = bg.color.alpha > 0 ? PageStages::kFilledPixelWork : 0;
        if (!drawsOp(clipW * clipH * static_cast<double>(colourWork + pictureWork)))
            return;
        cairo_save(cr);
        cairo_rectangle(cr, clipX, clipY, clipW, clipH);
        cairo_clip(cr);
        if (bg.color.alpha > 0) {
            setColour(cr, bg.color);
            cairo_paint(cr);
        }
        if (!bg.image.empty()) {
            const Ref<Image> image = m_images(absolute(bg.image.c_str(), bg.baseurl.c_str()));
            if (image != nullptr && image->width() > 0 && image->height() > 0 && bg.image_size.width > 0 &&
                bg.image_size.height > 0) {
                const double sx = static_cast<double>(bg.image_size.width) / image->width();
                const double sy = static_cast<double>(bg.image_size.height) / image->height();
                double x = bg.position_x;  // already within the origin box
                double y = bg.position_y;
                // A repeating picture starts a whole number of tiles before the part drawn, not
                // millions of pixels away (the pattern's matrix holds less than Cairo's paths).
                const auto nearClip = [](double at, double tile, double start) {
                    return tile > 0 && at < start - tile ? at + std::floor((start - at) / tile) * tile : at;
                };
                if (bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x)
                    x = nearClip(x, bg.image_size.width, clipX);
                if (bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y)
                    y = nearClip(y, bg.image_size.height, clipY);
                // The copy scaled to this size by the layout, drawn as it is; without one, a
                // picture drawn smaller is sampled, not averaged (averaging reads all of it).
                const auto scaled = m_scaled.find({absolute(bg.image.c_str(), bg.baseurl.c_str()), bg.image_size.width,
                                                   bg.image_size.height});
                const bool bScaled = scaled != m_scaled.end();
                cairo_pattern_t* pattern = cairo_pattern_create_for_surface(bScaled ? scaled->second : image->surface());
                cairo_matrix_t matrix;
                if (bScaled)
                    cairo_matrix_init_identity(&matrix);
                else
                    cairo_matrix_init_scale(&matrix, 1 / sx, 1 / sy);
                cairo_matrix_translate(&matrix, -x, -y);
                cairo_pattern_set_matrix(pattern, &matrix);
                if (!bScaled && (sx < 1 || sy < 1))
                    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
                switch (bg.repeat) {
                case litehtml::background_repeat_no_repeat:
                    // Scaled pictures keep their edge pixels up to the edge, not faded out.
                    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
                    cairo_rectangle(cr, x, y, bg.image_size.width, bg.image_size.height);
                    break;
                case litehtml::background_repeat_repeat_x:
                    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                    cairo_rectangle(cr, clipX, y, clipW, bg.image_size.height);
                    break;
                case litehtml::background_repeat_repeat_y:
                    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                    cairo_rectangle(cr, x, clipY, bg.image_size.width, clipH);
                    break;
                default:
                    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                    cairo_rectangle(cr, clipX, clipY, clipW, clipH);
                    break;
                }
                cairo_set_source(cr, pattern);
                cairo_fill(cr);
                cairo_pattern_destroy(pattern);
            }
        }
        cairo_restore(cr);
    }
    void draw_borders(litehtml::uint_ptr, const litehtml::borders& borders, const litehtml::position& box, bool) override
    {
        if (m_bRecording)
            addOp(PageDrawing::OpKind::Borders, m_borders, BordersOp{borders, box}, boxOf(box));
    }
    void paintBorders(cairo_t* cr, const litehtml::borders& borders, const litehtml::position& box)
    {
        auto visible = [](const litehtml::border& b) {
            return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden;
        };
        {
            double x = box.x, y = box.y, w = box.width, h = box.height;
            if (!inArea(x, y, w, h))
                return;
            const double widths = borders.top.width + borders.bottom.width + borders.left.width + borders.right.width;
            if (!drawsOp(std::min(w * h, (w + h) * widths) * PageStages::kFilledPixelWork))
                return;
        }
        auto fill = [&](const litehtml::border& b, double x, double y, double w, double h) {
            if (!visible(b) || w <= 0 || h <= 0 || !inArea(x, y, w, h))
                return;
            setColour(cr, b.color);
            cairo_rectangle(cr, x, y, w, h);
            cairo_fill(cr);
        };
        cairo_save(cr);
        fill(borders.top, box.x, box.y, box.width, borders.top.width);
        fill(borders.bottom, box.x, box.bottom() - borders.bottom.width, box.width, borders.bottom.width);
        fill(borders.left, box.x, box.y, borders.left.width, box.height);
        fill(borders.right, box.right() - borders.right.width, box.y, borders.right.width, box.height);
        cairo_restore(cr);
    }
    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t* base) override
    {
        if (base != nullptr && *base != 0)
            m_sBaseUrl = resolveUrl(m_sBaseUrl, base);
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override
    {
        bool bStart = true;
        for (char& c : text) {
            const auto u = static_cast<unsigned char>(c);
            if (tt == litehtml::text_transform_uppercase || (tt == litehtml::text_transform_capitalize && bStart))
                c = static_cast<char>(std::toupper(u));
            else if (tt == litehtml::text_transform_lowercase)
                c = static_cast<char>(std::tolower(u));
            bStart = std::isspace(u) != 0;
        }
    }
    void import_css(litehtml::tstring& text, const litehtml::tstring&, litehtml::tstring&) override { text.clear(); }
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override
    {
        if (m_bRecording)
            m_drawing.clip(boxOf(pos));
    }
    void del_clip() override
    {
        if (m_bRecording)
            m_drawing.unclip();
    }
    void get_client_rect(litehtml::position& client) const override
    {
        // While the drawing is written down, the view lies at kFixedMark: what is fixed to it is
        // drawn there, and so told apart.
        const int at = m_bRecording ? PageDrawing::kFixedMark : 0;
        client = litehtml::position(at, at, m_nWidth, m_nViewportHeight);
    }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>& doc) override
    {
        return tag != nullptr ? boundedElement(tag, doc) : nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override
    {
        // Asked first once the page is read into elements and what it was read from is freed.
        PageLayoutBudget::endParse();
        media.type = litehtml::media_type_screen;
        media.width = m_nWidth;
        media.height = m_nViewportHeight;
        media.device_width = m_nWidth;
        media.device_height = m_nViewportHeight;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override
    {
        language = "en";
        culture.clear();
    }

private:
    ImageSource m_images;
    litehtml::context m_context;
    litehtml::css m_rootStyles;
    litehtml::document::ptr m_document;
    std::map<int, litehtml::element::ptr> m_elements;
    std::vector<PageFont> m_fonts;
    std::string m_sHtml;
    std::string m_sBaseUrl;
    int m_nWidth = 1;
    int m_nViewportHeight = 1;
    cairo_t* m_pCairo = nullptr;  // while drawing
    // The page's drawing operations in the engine's order (record()), each an entry of its kind's
    // table; coordinates as the engine gave them, a page's (or kFixedMark on, a view's).
    struct BordersOp {
        litehtml::borders borders;
        litehtml::position box;
    };
    struct TextOp {
        std::string text;
        litehtml::uint_ptr font;  // a handle of m_fonts
        litehtml::web_color colour;
        litehtml::position pos;
    };
    template <class T>
    void addOp(PageDrawing::OpKind kind, std::vector<T>& table, T op, const PageDrawing::Box& drawnWithin)
    {
        m_drawing.add(kind, static_cast<uint32_t>(table.size()), drawnWithin);
        table.push_back(std::move(op));
    }
    // How far from the page's origin its operations are written down at all: a page's lengths
    // are clamped to 2^24 pixels (CssNumbers), and its boxes lie within some times that.
    static constexpr int kRecordedReach = 1 << 29;
    PageDrawing m_drawing;  // the operations' order and clips; their entries are in the tables below
    std::vector<litehtml::background_paint> m_backgrounds;
    std::vector<BordersOp> m_borders;
    std::vector<TextOp> m_texts;
    std::vector<litehtml::list_marker> m_markers;
    bool m_bRecording = false;  // record() runs: the engine's drawing is written down
    std::set<std::tuple<std::string, int, int>> m_drawnPictures;  // (URL, width, height) recorded, till scaled
    std::map<std::tuple<std::string, int, int>, cairo_surface_t*> m_scaled;  // owned copies at those sizes
    int64_t m_nScaledBytes = 0;
};

PageLayout::PageLayout(ImageSource images) : m_container(std::make_unique<Container>(std::move(images))) {}

PageLayout::~PageLayout() = default;

PageLayoutResult PageLayout::make(PageLayoutRequest request)
{
    struct Running {
        Running() { ++s_nLayoutsRunning; }
        ~Running() { --s_nLayoutsRunning; }
    } running;
    // The pictures known and those asked for beyond them: the layout's alone, read by its
    // drawing later on the thread it is handed to.
    struct Pictures {
        std::map<std::string, Ref<Image>> known;
        std::set<std::string> missing;
        std::vector<std::string> missingInOrder;  // as the page asks for them
    };
    auto pictures = std::make_shared<Pictures>();
    pictures->known = std::move(request.images);
    PageLayoutResult result;
    result.layout = std::make_unique<PageLayout>([pictures](const std::string& url) {
        if (const auto it = pictures->known.find(url); it != pictures->known.end())
            return it->second;
        if (pictures->missing.insert(url).second)
            pictures->missingInOrder.push_back(url);
        return Ref<Image>();
    });
    result.end = PageLayoutBudget::within(
        request.limits, PageTask::currentStop(),
        [&] {
            result.layout->layout(request.html, request.baseUrl, request.width, request.viewportHeight);
            result.layout->m_container->scalePictures();
        },
        &result.peakBytes);
    if (result.end != PageLayoutEnd::Finished) {
        // What the engine had made is gone with the unwinding; its container goes here.
        result.layout.reset();
        return result;
    }
    result.missingImages = std::move(pictures->missingInOrder);
    return result;
}

void PageLayout::layout(const std::string& html, const std::string& baseUrl, int width, int viewportHeight)
{
    m_container->layout(html, baseUrl, width, viewportHeight);
}

void PageLayout::relayout(int width, int viewportHeight)
{
    m_container->relayout(width, viewportHeight);
}

Size PageLayout::contentSize() const
{
    return m_container->contentSize();
}

void PageLayout::draw(cairo_t* cr, Point origin, const Rect& clip, PageDrawShare* share)
{
    m_container->draw(cr, origin, clip, share);
}

size_t PageLayout::scaledPictures() const
{
    return m_container->scaledPictures();
}

size_t PageLayout::scaledBytes() const
{
    return m_container->scaledBytes();
}

std::optional<Rect> PageLayout::boxOf(int number) const
{
    return m_container->boxOf(number);
}

std::vector<int> PageLayout::elementsAt(Point point) const
{
    return m_container->elementsAt(point);
}

void PageLayout::setDefaultLimits(const PageLayoutLimits& limits)
{
    std::lock_guard lock(s_limitsMutex);
    s_defaultLimits = limits;
}

PageLayoutLimits PageLayout::defaultLimits()
{
    std::lock_guard lock(s_limitsMutex);
    return s_defaultLimits;
}

int PageLayout::running()
{
    return s_nLayoutsRunning.load();
}

PageLayoutLimits defaultPageLayoutLimits()
{
    return PageLayout::defaultLimits();
}

uint64_t PageLayout::mainThreadElements()
{
    return s_nMainThreadElements.load();
}

} // namespace platform::ui

// The HTML parser's entry point as the layout engine calls it (it calls no other): the same parse,
// within the parser's bounds (HtmlParse), its tree handed to the layout's budget while the engine
// reads it into elements, so that an overrun may stop the read and free the tree (the engine frees
// it only at the read's end). A parse past its bounds ends the engine's read here, by the overrun,
// the parser's memory already given back. Defined here, the program's own definition is the one
// the engine's library is linked to.
extern "C" GumboOutput* gumbo_parse(const char* buffer)
{
    using platform::ui::PageLayoutBudget;
    platform::ui::HtmlParse parse(kGumboDefaultOptions, buffer);
    if (parse.output() == nullptr)
        throw platform::ui::PageLayoutOverrun(parse.end());
    const int64_t bytes = parse.treeBytes();
    GumboOutput* output = parse.release();
    if (!PageLayoutBudget::readsTree(output, [](void* tree) { gumbo_destroy_output(&kGumboDefaultOptions, static_cast<GumboOutput*>(tree)); },
                                     bytes)) {
        // The caller's to free, uncounted from now on.
        if (PageLayoutBudget* budget = PageLayoutBudget::current())
            budget->credit(bytes);
    }
    return output;
}
