// The connect / disconnect button: shows the service's "connect" picture (normal or wide style)
// while the session has no user and the "logout" picture while it has one, each with its pressed
// variant; a tap logs out, or opens a login dialog on the session. It follows the session's
// logins and logouts as one of its delegates. Made in code or from an interface file.
#pragma once

#include "FBLink/FBSession.h"

#include "ui/Control.h"
#include "ui/ImageView.h"

#include <string>

class FBLoginButton : public platform::ui::Control, public FBSessionDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    enum Style { Normal = 0, Wide = 1 };
    // Accessibility traits the button carries.
    static constexpr unsigned kTraitButton = 1u << 0;
    static constexpr unsigned kTraitImage = 1u << 2;

    FBLoginButton();
    ~FBLoginButton() override;
    // At the frame; an empty frame takes the picture's size.
    static platform::Ref<FBLoginButton> withFrame(const platform::ui::Rect& frame);
    void awakeFromNib() override;

    Style style() const { return m_style; }
    void setStyle(Style style);
    FBSession* session() const { return m_session.get(); }
    void setSession(FBSession* session);
    void setHighlighted(bool bHighlighted) override;

    // The bundle name of the picture shown now.
    std::string imageName() const;
    platform::ui::ImageView& imageView() const { return *m_imageView; }
    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;

    // "Disconnect from Facebook" while connected, else "Connect to Facebook".
    std::string accessibilityLabel() const;
    unsigned accessibilityTraits() const { return kTraitButton | kTraitImage; }

    // What a tap does.
    void touchUpInside();

    // FBSessionDelegate
    void sessionDidLogin(FBSession& session, uint64_t uid) override;
    void sessionDidLogout(FBSession& session) override;

private:
    void setUp();
    void updateImage();

    Style m_style = Normal;
    platform::Ref<FBSession> m_session;
    platform::Ref<platform::ui::ImageView> m_imageView;
};
