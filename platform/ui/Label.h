// A label: read-only text in one font and colour, aligned, wrapped or truncated, optionally
// with a shadow, centred vertically in its bounds.
#pragma once

#include "ui/Font.h"
#include "ui/TextLayout.h"
#include "ui/View.h"

#include <string>

namespace platform::ui {

class Label : public View {
    PLATFORM_OBJECT_CLASS()
public:
    // Made in code: white and opaque, system font 17, black text, left aligned, one line
    // truncated at the tail, not interactive.
    Label();

    const std::string& text() const { return m_sText; }
    void setText(const std::string& text);
    Font& font() const { return *m_pFont; }
    void setFont(const Ref<Font>& font);
    Colour textColour() const { return m_textColour; }
    void setTextColour(const Colour& colour);
    Colour highlightedTextColour() const { return m_highlightedColour; }
    void setHighlightedTextColour(const Colour& colour);
    bool isHighlighted() const { return m_bHighlighted; }
    void setHighlighted(bool b);
    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool b);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    LineBreakMode lineBreakMode() const { return m_lineBreak; }
    void setLineBreakMode(LineBreakMode mode);
    // 0: as many lines as the bounds hold.
    int numberOfLines() const { return m_nLines; }
    void setNumberOfLines(int n);
    Colour shadowColour() const { return m_shadowColour; }
    void setShadowColour(const Colour& colour);
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size offset);

    // The lines as drawn in the current bounds, and where the first one starts.
    TextLayout layout() const;
    Rect textRect() const;

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    // The text's size on one line (numberOfLines 1) or wrapped within size's width.
    Size sizeThatFits(Size size) const override;
    // From an interface file: clear and not opaque.
    void applyInterfaceDefaults() override;

private:
    std::string m_sText;
    Ref<Font> m_pFont;
    Colour m_textColour = Colour::black();
    Colour m_highlightedColour = Colour::clear();  // clear: the text colour
    bool m_bHighlighted = false;
    bool m_bEnabled = true;
    TextAlignment m_alignment = TextAlignment::Left;
    LineBreakMode m_lineBreak = LineBreakMode::TailTruncation;
    int m_nLines = 1;
    Colour m_shadowColour = Colour::clear();  // clear: no shadow
    Size m_shadowOffset{0, -1};               // points
};

extern const char* const TEXT_ALIGNMENT_NAMES[3];
extern const char* const LINE_BREAK_MODE_NAMES[6];

} // namespace platform::ui
