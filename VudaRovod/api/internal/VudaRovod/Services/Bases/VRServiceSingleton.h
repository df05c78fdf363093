// The one instance of a service class T between initializeService and shutdownService, and the
// three class actions the session starts, stops and finds services by.
#pragma once

#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"

#include "objects/Object.h"
#include "objects/Ref.h"

template <class T>
class VRServiceSingleton {
public:
    // The instance, made (with its name map filled) when missing.
    static T& shared()
    {
        platform::Ref<T>& instance = slot();
        if (!instance)
            instance = VRService::create<T>();
        return *instance;
    }
    // The instance, or null.
    static T* existing() { return slot().get(); }
    static void release() { slot() = nullptr; }
    // True unless another instance has taken this one's place: a service that outlives its
    // session (a delegate still holds it) must not undo what the next session set up.
    static bool isCurrentOrGone(const T* instance) { return !slot() || slot().get() == instance; }

    // "initializeService", "shutdownService" and "sharedInstance".
    static void addClassActions(platform::ClassInfo& cls)
    {
        cls.addClassAction(platform::Selector::named("initializeService"),
                           [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
                               T::initializeService();
                               return platform::Ref<platform::Object>();
                           });
        cls.addClassAction(platform::Selector::named("shutdownService"),
                           [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
                               T::shutdownService();
                               return platform::Ref<platform::Object>();
                           });
        cls.addClassAction(platform::Selector::named("sharedInstance"),
                           [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
                               return platform::Ref<platform::Object>(existing());
                           });
    }

private:
    static platform::Ref<T>& slot()
    {
        static platform::Ref<T> s_pInstance;
        return s_pInstance;
    }
};

// The two delegates of a call by name, boxed as VRDelegateChained (an absent one is empty).
VRDelegate delegateFromArgument(const platform::Object* boxed);
