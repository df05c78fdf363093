// A text field that grows with its text: an inner text view holds the text, and every edit sets
// the field's height to the wrapped text's height (between minLines and maxLines lines) plus a
// small margin, telling its delegate.
#pragma once

#include "ui/TextField.h"
#include "ui/TextView.h"

#include <string>

// The inner text view: its content height is a whole number of lines, its content inset 3 points
// above and below (none above on a large screen).
class VRTextView : public platform::ui::TextView {
    PLATFORM_OBJECT_CLASS()
public:
    VRTextView() = default;

    double lineHeight() const { return mLineHeight; }
    void setLineHeight(double height) { mLineHeight = height; }

    void setContentSize(platform::ui::Size size) override;
    void setContentInset(const platform::ui::EdgeInsets& inset) override;

private:
    double mLineHeight = 0.0;  // points; 0 leaves the content height alone
};

class VRExpandableSinglelineTextField;

class VRExpandableSinglelineTextFieldDelegate {
public:
    virtual ~VRExpandableSinglelineTextFieldDelegate() = default;
    virtual void multilineTextFieldDidResize(VRExpandableSinglelineTextField& field) = 0;
};

class VRExpandableSinglelineTextField : public platform::ui::TextField, public platform::ui::TextViewDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kMeasuredLine = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

    VRExpandableSinglelineTextField() = default;
    ~VRExpandableSinglelineTextField() override;

    // Measures the line height, raises the line limits to at least 1, turns sizing on and adds the
    // inner text view over the whole field.
    void awakeFromNib() override;

    // The inner text view's text; setting it resizes the field.
    std::string text() const;
    void setText(const std::string& text);

    VRTextView* internalTextView() const { return mInternalTextView.get(); }
    double lineHeight() const { return mLineHeight; }
    int minLines() const { return mMinLines; }
    void setMinLines(int n) { mMinLines = n; }
    int maxLines() const { return mMaxLines; }
    void setMaxLines(int n) { mMaxLines = n; }
    bool shouldModifySize() const { return mShouldModifySize; }
    void setShouldModifySize(bool b) { mShouldModifySize = b; }
    // Borrowed; clear it before the delegate goes.
    void setMultilineTextFieldDelegate(VRExpandableSinglelineTextFieldDelegate* delegate) { mDelegate = delegate; }

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool canBecomeFirstResponder() const override;

    // Every edit is allowed; the field takes the edited text's height first.
    bool shouldChangeTextInRange(platform::ui::TextView& view, platform::ui::TextRange range,
                                 const std::string& replacement) override;

private:
    void resizeFor(const std::string& text);

    platform::Ref<VRTextView> mInternalTextView;
    double mLineHeight = 0.0;  // points, from the field's font
    int mMinLines = 0;
    int mMaxLines = 0;
    bool mShouldModifySize = false;
    VRExpandableSinglelineTextFieldDelegate* mDelegate = nullptr;  // borrowed
};
