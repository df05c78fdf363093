// The loading overlay.
#include "CustomViews/VRLoadingController.h"

#include "ControllerHelpers/VRViewHelper.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "objects/ClassRegistry.h"
#include "ui/Animation.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRLoadingController::staticClass()
{
    static const ClassInfo& s_class = *[] {
        ClassInfo* cls = ClassInfo::define<VRLoadingController>("VRLoadingController", ViewController::staticClass());
        cls->action<&VRLoadingController::hide>("hide");
        cls->addAction(Selector::named("showLoadingScreen"), [](Object& self, Object*, Object*) -> Ref<Object> {
            static_cast<VRLoadingController&>(self).showLoadingScreen(true);
            return nullptr;
        });
        return cls;
    }();
    return s_class;
}

namespace {
// Registered before main so interface files can name the class.
const bool s_bRegistered = (VRLoadingController::staticClass(), true);
}

Ref<VRLoadingController> VRLoadingController::loadingControllerWithText(const std::string& text)
{
    (void)s_bRegistered;
    Ref<ViewController> loaded = VRControllerLoader::load("Loading", nullptr);
    Ref<VRLoadingController> controller(dynamic_cast<VRLoadingController*>(loaded.get()));
    if (!controller)
        return nullptr;
    controller->setLoadingText(text);
    controller->viewWillAppear(true);
    return controller;
}

ActivityIndicator* VRLoadingController::spinner()
{
    return dynamic_cast<ActivityIndicator*>(VRViewHelper::findViewByTag(view(), kSpinnerTag));
}

void VRLoadingController::showLoadingScreen(bool bAnimated)
{
    m_bShowing = true;
    View* v = view();
    v->setHidden(false);
    if (bAnimated) {
        v->setAlpha(0);
        Animator::animate(0.2, [v] { v->setAlpha(1); });
    } else {
        v->setAlpha(1);
    }
    if (ActivityIndicator* s = spinner())
        s->startAnimating();
}

void VRLoadingController::hide()
{
    m_bShowing = false;
    if (!isViewLoaded())
        return;
    if (ActivityIndicator* s = spinner())
        s->stopAnimating();
    view()->removeFromSuperview();
}
