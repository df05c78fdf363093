// A text field that can close the keyboard on Return and keep itself in view above the keyboard
// stand-in: its scroll view (the field's superview, or that view's superview) scrolls the field
// into view when editing begins, shrinks to the room above the keyboard once per appearance of
// the keyboard, and gets its height back exactly when the keyboard goes.
#pragma once

#include "ui/ScrollView.h"
#include "ui/TextField.h"

#include <memory>

namespace platform {
class Notification;
}

class VRDefaultTextField;

// The field's own delegate, made the first time one of its flags is turned on.
class VRDefaultTextFieldDelegate : public platform::ui::TextFieldDelegate {
public:
    static constexpr double kResizeSeconds = 0.3;

    explicit VRDefaultTextFieldDelegate(VRDefaultTextField& owner) : m_pOwner(&owner) {}
    ~VRDefaultTextFieldDelegate() override;

    bool closeKeyboardOnReturn = false;
    bool manageScrollViewOnFocus = false;

    // The field's superview, else that view's superview, when it is a scroll view.
    platform::ui::ScrollView* scrollView() const;
    bool isKeyboardShown() const { return mIsKeyboardShown; }

    void textFieldDidBeginEditing(platform::ui::TextField& field) override;
    bool textFieldShouldReturn(platform::ui::TextField& field) override;

private:
    void keyboardDidShow(const platform::Notification& notification);
    void keyboardDidHide();
    void scrollOwnerIntoView(platform::ui::ScrollView& scroll);

    VRDefaultTextField* m_pOwner;             // borrowed; the field owns this delegate
    double mViewHeightWithoutKeyboard = 0.0;  // points, while the keyboard shows
    bool mIsKeyboardShown = false;
    bool m_bObserving = false;                // registered for the keyboard's notifications
};

class VRDefaultTextField : public platform::ui::TextField {
    PLATFORM_OBJECT_CLASS()
public:
    VRDefaultTextField() = default;
    ~VRDefaultTextField() override;

    bool closeKeyboardOnReturn() const { return mIntermediateDelegate && mIntermediateDelegate->closeKeyboardOnReturn; }
    void setCloseKeyboardOnReturn(bool b);
    bool manageScrollViewOnFocus() const { return mIntermediateDelegate && mIntermediateDelegate->manageScrollViewOnFocus; }
    void setManageScrollViewOnFocus(bool b);
    // Null until one of the flags was first turned on.
    VRDefaultTextFieldDelegate* intermediateDelegate() const { return mIntermediateDelegate.get(); }

private:
    VRDefaultTextFieldDelegate& delegateMadeOnDemand();

    std::unique_ptr<VRDefaultTextFieldDelegate> mIntermediateDelegate;
};
