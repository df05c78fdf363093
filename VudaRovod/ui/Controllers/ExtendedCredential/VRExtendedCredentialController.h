// What the extended-credential screens share: the post the held request was making (its picture
// and text shown), the held request itself, and the screen that follows in the chain. The last
// screen of a chain sends the held request again, once, after its credential was accepted.
#pragma once

#include "ImageManagement/VRImageView.h"
#include "Provider/VRActionRequest.h"

#include "objects/ClassRegistry.h"
#include "ui/Label.h"
#include "ui/ViewController.h"

class VRExtendedCredentialController {
public:
    // A request still held was never sent again: it drops its loader, whose failure delegate
    // holds the request, so that neither keeps the other alive.
    virtual ~VRExtendedCredentialController();

    // The picture (by its address, else the view's default) and the text of the post.
    void setSocialNotification(platform::Object* notification);
    // Null hands the request over: a chain's earlier screen lets go, the last one sends it.
    void setRequestRequiringCredential(VRActionRequest* request) { mRequestToSubmit.reset(request); }
    void setNextController(platform::ui::ViewController* next) { mNextController.reset(next); }
    VRActionRequest* requestRequiringCredential() const { return mRequestToSubmit.get(); }
    platform::ui::ViewController* nextController() const { return mNextController.get(); }
    VRImageView* notificationImage() const { return mNotificationImage.get(); }
    void setNotificationImage(VRImageView* view) { mNotificationImage.reset(view); }
    platform::ui::Label* notificationText() const { return mNotificationText.get(); }
    void setNotificationText(platform::ui::Label* label) { mNotificationText.reset(label); }

    // The dashboard closes.
    static void dismiss();

    // The actions every such screen answers by name, for a screen class being defined.
    template <class Screen>
    static void registerActions(platform::ClassInfo& cls);

protected:
    // After the credential was accepted: the dashboard goes; the next screen, if any, is shown,
    // else the held request, if any, is sent again.
    void finishChain();

private:
    platform::Ref<platform::ui::ViewController> mNextController;
    platform::Ref<VRActionRequest> mRequestToSubmit;
    platform::Ref<VRImageView> mNotificationImage;
    platform::Ref<platform::ui::Label> mNotificationText;
};

template <class Screen>
void VRExtendedCredentialController::registerActions(platform::ClassInfo& cls)
{
    using platform::Object;
    using platform::Ref;
    using platform::Selector;
    cls.addAction(Selector::named("setSocialNotification:"), [](Object& self, Object* notification, Object*) {
        static_cast<Screen&>(self).setSocialNotification(notification);
        return Ref<Object>();
    });
    cls.addAction(Selector::named("setRequestRequiringCredential:"), [](Object& self, Object* request, Object*) {
        static_cast<Screen&>(self).setRequestRequiringCredential(dynamic_cast<VRActionRequest*>(request));
        return Ref<Object>();
    });
    cls.addAction(Selector::named("setNextController:"), [](Object& self, Object* next, Object*) {
        static_cast<Screen&>(self).setNextController(dynamic_cast<platform::ui::ViewController*>(next));
        return Ref<Object>();
    });
    cls.addAction(Selector::named("setMNotificationImage:"), [](Object& self, Object* view, Object*) {
        static_cast<Screen&>(self).setNotificationImage(dynamic_cast<VRImageView*>(view));
        return Ref<Object>();
    });
    cls.addAction(Selector::named("setMNotificationText:"), [](Object& self, Object* label, Object*) {
        static_cast<Screen&>(self).setNotificationText(dynamic_cast<platform::ui::Label*>(label));
        return Ref<Object>();
    });
    cls.addAction(Selector::named("dismiss"), [](Object&, Object*, Object*) {
        dismiss();
        return Ref<Object>();
    });
}
