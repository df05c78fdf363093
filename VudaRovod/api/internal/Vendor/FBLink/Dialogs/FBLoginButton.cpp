// The connect / disconnect button.
#include "FBLink/Dialogs/FBLoginButton.h"

#include "FBLink/Dialogs/FBLoginDialog.h"

#include "objects/ClassDefinition.h"
#include "ui/Image.h"

namespace {

// Made by name from interface files.
const bool s_bRegistered = (FBLoginButton::staticClass(), true);

} // namespace

// Turns a session's connected state into a picture, and a tap into a login or a logout.
// Construction and awakeFromNib() both run setUp(), which builds the picture view once and joins
// the shared session through setSession(). After that, session callbacks, highlighting and style
// changes all end in updateImage(), which shows the file that imageName() picks. The button is a
// delegate of the session it holds, so it has to leave that session before it switches to another
// or is destroyed.
const platform::ClassInfo& FBLoginButton::staticClass()
{
    return platform::defineClassOnce<FBLoginButton, platform::ui::Control>("FBLoginButton");
}

FBLoginButton::FBLoginButton()
{
    (void)s_bRegistered;
    setUp();
}

FBLoginButton::~FBLoginButton()
{
    // Others may keep the session alive after the button is gone, so the button must not stay
    // among its delegates.
    if (m_session)
        m_session->removeDelegate(this);
}

platform::Ref<FBLoginButton> FBLoginButton::withFrame(const platform::ui::Rect& frame)
{
    platform::Ref<FBLoginButton> button = platform::makeRef<FBLoginButton>();
    button->setFrame(frame);
    // Both sides must be zero: 0 by 0 takes the picture's size, while 0 by 30 stays as given.
    if (frame.size.width == 0 && frame.size.height == 0)
        button->sizeToFit();
    return button;
}

void FBLoginButton::awakeFromNib()
{
    platform::ui::Control::awakeFromNib();
    setUp();
}

void FBLoginButton::setUp()
{
    m_style = Normal;
    // On the second run, from awakeFromNib(), this skips a second tap handler, which would make
    // one tap act twice.
    if (!m_imageView) {
        m_imageView = platform::ui::View::make<platform::ui::ImageView>(bounds());
        m_imageView->setContentMode(platform::ui::ContentMode::Center);
        m_imageView->setAutoresizingMask(platform::ui::FlexibleWidth | platform::ui::FlexibleHeight);
        // Touches have to reach the control, not the picture that covers it.
        m_imageView->setUserInteractionEnabled(false);
        addSubview(m_imageView.get());
        addHandler([this](platform::ui::Control&, platform::ui::ControlEvent) { touchUpInside(); }, platform::ui::TouchUpInside);
    }
    m_imageView->setFrame(bounds());
    setBackgroundColour(platform::ui::Colour::clear());
    setSession(FBSession::session());
}

void FBLoginButton::setStyle(Style style)
{
    m_style = style;
    updateImage();
}

void FBLoginButton::setSession(FBSession* session)
{
    // The same session keeps its one registration as it is, which is the usual case when setUp()
    // runs again.
    if (session == m_session.get()) {
        updateImage();
        return;
    }
    if (m_session)
        m_session->removeDelegate(this);
    m_session = platform::Ref<FBSession>(session);
    if (m_session)
        m_session->addDelegate(this);
    updateImage();
}

void FBLoginButton::setHighlighted(bool bHighlighted)
{
    platform::ui::Control::setHighlighted(bHighlighted);
    updateImage();
}

std::string FBLoginButton::imageName() const
{
    // The wide style counts only without a user: pressed, it then gives
    // "FBLink.bundle/images/login2_down.png".
    std::string name;
    if (m_session && m_session->isConnected())
        name = "logout";
    else
        name = m_style == Wide ? "login2" : "login";
    return "FBLink.bundle/images/" + name + (isHighlighted() ? "_down" : "") + ".png";
}

void FBLoginButton::updateImage()
{
    m_imageView->setImage(platform::ui::Image::named(imageName()));
}

platform::ui::Size FBLoginButton::sizeThatFits(platform::ui::Size) const
{
    const platform::ui::Image* image = m_imageView ? m_imageView->image() : nullptr;
    return image != nullptr ? image->size() : platform::ui::Size{};
}

std::string FBLoginButton::accessibilityLabel() const
{
    return m_session && m_session->isConnected() ? "Disconnect from Facebook" : "Connect to Facebook";
}

void FBLoginButton::touchUpInside()
{
    if (!m_session)
        return;
    if (m_session->isConnected()) {
        m_session->logout();
    } else {
        platform::Ref<FBLoginDialog> dialog = platform::makeRef<FBLoginDialog>(m_session.get());
        if (platform::ui::Window* target = window())
            dialog->showInWindow(*target);
        else
            dialog->show();
    }
}

void FBLoginButton::sessionDidLogin(FBSession&, uint64_t)
{
    updateImage();
}

void FBLoginButton::sessionDidLogout(FBSession&)
{
    updateImage();
}
