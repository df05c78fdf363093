// The dead-end error page.
#include "Common/VRDeadEndErrorController.h"

#include "ui/Font.h"
#include "ui/Properties.h"
#include "ui/Screen.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRDeadEndErrorController::staticClass()
{
    static const ClassInfo& s_class = *[] {
        ClassInfo* cls = ClassInfo::define<VRDeadEndErrorController>("VRDeadEndErrorController", VRViewController::staticClass());
        addSetter(*cls, "setMessage:", &VRDeadEndErrorController::setMessage);
        cls->addAction(Selector::named("message"), [](Object& self, Object*, Object*) -> Ref<Object> {
            auto* page = dynamic_cast<VRDeadEndErrorController*>(&self);
            return page != nullptr ? Ref<Object>(String::make(page->message())) : nullptr;
        });
        cls->action<&VRDeadEndErrorController::setMessageView>("setMessageView:");
        return cls;
    }();
    return s_class;
}

void VRDeadEndErrorController::setMessage(const std::string& message)
{
    mMessage = message;
    if (mMessageView && appearance() != Appearance::Disappeared)
        mMessageView->setText(mMessage);
}

void VRDeadEndErrorController::loadView()
{
    const Rect screen = Screen::main().bounds();
    auto root = View::make({0, 0, screen.size.width, screen.size.height * kHeightShare});
    root->setBackgroundColour(Colour::clear());
    root->setOpaque(false);
    root->setAutoresizingMask(FlexibleWidth);
    auto label = View::make<Label>({20, 20, screen.size.width - 40, 80});
    label->setTag(1);
    label->setFont(Font::boldSystemFont(16));
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setBackgroundColour(Colour::clear());
    label->setOpaque(false);
    label->setAutoresizingMask(FlexibleWidth);
    root->addSubview(label.get());
    mMessageView = label;
    setView(root.get());
}

void VRDeadEndErrorController::viewDidLoad()
{
    VRViewController::viewDidLoad();
    const Rect screen = Screen::main().bounds();
    view()->setFrame({0, 0, screen.size.width, screen.size.height * kHeightShare});
}

void VRDeadEndErrorController::viewWillAppear(bool bAnimated)
{
    VRViewController::viewWillAppear(bAnimated);
    view();  // a page told before it was ever shown has its label made now
    setTitle("Error");
    if (mMessageView)
        mMessageView->setText(mMessage);
}

namespace {
// Registered before main: its interface files and the loader make it by name.
const bool s_bRegistered = (VRDeadEndErrorController::staticClass(), true);
} // namespace
