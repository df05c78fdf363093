// The choice list over the dashboard.
#include "Dashboard/VRChoiceList.h"

#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/Values.h"
#include "ui/Font.h"
#include "ui/Screen.h"
#include "ui/StatusBar.h"

using platform::Object;
using platform::makeRef;
using platform::Ref;
using namespace platform::ui;

// Shows a pop-up list of text choices over the dashboard and reports which one was tapped.
// showChoiceListWithDelegate fills a controller and presents it on the dashboard's root; loadView
// builds the backdrop and buttons from the stored choices, so setChoices has to run first. The
// backdrop and the choice buttons all send choiceTapped:, which reads the answer off the button
// and passes it to dismissWithAnswer.
const platform::ClassInfo& VRChoiceButton::staticClass()
{
    return platform::defineClassOnce<VRChoiceButton, Button>("VRChoiceButton");
}

VRChoiceButton::VRChoiceButton()
{
    setButtonType(ButtonType::RoundedRect);
    setFont(Font::boldSystemFont(12));
}

const platform::ClassInfo& VRChoiceListController::staticClass()
{
    return platform::defineClassOnce<VRChoiceListController, ViewController>(
        "VRChoiceListController", [](platform::ClassInfo& cls) {
            // loadView wires its buttons to this selector by its text, so the two spellings must
            // match.
            cls.action<&VRChoiceListController::choiceTapped>("choiceTapped:");
        });
}

void VRChoiceListController::setChoices(Object* delegate, Point location, std::vector<std::string> choices)
{
    mDelegate.reset(delegate);
    mLocation = location;
    mChoices = std::move(choices);
}

void VRChoiceListController::loadView()
{
    const Rect screen = Screen::main().bounds();
    Ref<View> root = View::make(screen);
    root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // A tap anywhere off the choices answers -1.
    Ref<VRChoiceButton> backdrop = makeRef<VRChoiceButton>();
    backdrop->setButtonType(ButtonType::Custom);
    auto* window = dynamic_cast<Window*>(VudaRovod::findTopApplicationWindow());
    // With no toolkit window the status bar counts as hidden.
    const bool bStatusBarShown = window != nullptr && !window->statusBar().isStatusBarHidden();
    backdrop->setFrame(Screen::main().applicationFrame(bStatusBarShown));
    backdrop->setBackgroundColour(Colour::black());
    backdrop->setAlpha(kBackdropAlpha);
    backdrop->addTarget(this, platform::Selector::named("choiceTapped:"), TouchUpInside);
    // Added first, so the choices added later lie above it and get their own taps. Its answer is
    // not set here and stays at the default -1.
    root->addSubview(backdrop.get());
    for (size_t i = 0; i < mChoices.size(); ++i) {
        Ref<VRChoiceButton> button = makeRef<VRChoiceButton>();
        button->setAnswer(static_cast<int>(i));
        button->setTitle(mChoices[i], StateNormal);
        // From a location of (40, 100) the buttons for indexes 0, 1 and 2 sit at y 100, 120 and
        // 140, all at x 40.
        button->setFrame({mLocation.x, mLocation.y + VRChoiceButton::kHeight * static_cast<double>(i), VRChoiceButton::kWidth,
                          VRChoiceButton::kHeight});
        button->addTarget(this, platform::Selector::named("choiceTapped:"), TouchUpInside);
        root->addSubview(button.get());
    }
    setView(root.get());
}

void VRChoiceListController::choiceTapped(Object* button)
{
    const auto* choice = dynamic_cast<const VRChoiceButton*>(button);
    // A sender that is not a choice button counts as a tap on the backdrop.
    dismissWithAnswer(choice != nullptr ? choice->answer() : -1);
}

void VRChoiceListController::dismissWithAnswer(int answer)
{
    // Dismissal may drop the last other reference to this controller, so it holds itself until the
    // method ends.
    const Ref<VRChoiceListController> keep(this);
    // Taken out of the field before the call, so a second answer finds no delegate and is told to
    // nobody.
    const Ref<Object> delegate = std::move(mDelegate);
    mDelegate = nullptr;
    const platform::Selector told = platform::Selector::named("userDidChoiceListWithAnswer:");
    if (delegate && delegate->respondsTo(told))
        delegate->perform(told, platform::Number::fromInteger(answer).get());
    dismissModalViewControllerAnimated(false);
}

Ref<VRChoiceListController> VRChoiceList::showChoiceListWithDelegate(Object* delegate, Point location,
                                                                   const std::vector<std::string>& choices)
{
    auto* root = dynamic_cast<ViewController*>(VudaRovod::getRootController());
    if (root == nullptr)
        return nullptr;
    Ref<VRChoiceListController> list = makeRef<VRChoiceListController>();
    list->setChoices(delegate, location, choices);
    // A large screen's root controller shows modal screens inside the dashboard.
    if (root->respondsTo(platform::Selector::named("presentModalViewController:animated:")))
        root->perform("presentModalViewController:animated:", list.get(), platform::Number::fromBool(false).get());
    else
        root->presentModalViewController(list.get(), false);
    return list;
}
