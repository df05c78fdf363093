// Base of every service: sends actions through the provider and turns their replies into result
// lists for the caller, using the table of resource names the service's replies may hold.
#pragma once

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"
#include "Common/VRPointer.h"

#include "VRResourceNameMap.h"

#include "objects/Object.h"
#include "objects/Ref.h"

#include <functional>
#include <string>

class VRHttpNestedQueryStringWriter;
class VRNotificationData;
class VRPoller;
class VRRequestHandle;

class VRService : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    VRService() = default;

    // A service of class T, its name map filled (init).
    template <class T>
    static platform::Ref<T> create()
    {
        platform::Ref<T> service = platform::makeRef<T>();
        service->init();
        return service;
    }
    // Creates the name map and has the subclass fill it.
    void init();

    // Adds an entry per resource class the service's replies may hold. The base reports the
    // missing override.
    virtual void populateKnownResources(VRResourceNameMap& map);
    // Registers the service's polled classes with a poller; the base has none.
    virtual void registerPolledResources(VRPoller&) {}
    const VRResourceNameMap& getKnownResources() const { return *m_pKnownResources; }

    // Actions on a path relative to the server URL. The success delegate receives the reply's
    // VRPaginatedSeries, the failure delegate nothing. Answer the provider's handle, or null when
    // the provider refuses (or no session runs): then neither delegate is ever called.
    platform::Ref<VRRequestHandle> getAction(const std::string& path, VRHttpNestedQueryStringWriter* parameters,
                                             const VRDelegate& onSuccess, const VRDelegate& onFailure, int requestType,
                                             VRNotificationData* notice);
    platform::Ref<VRRequestHandle> postAction(const std::string& path, VRHttpNestedQueryStringWriter* parameters,
                                              const VRDelegate& onSuccess, const VRDelegate& onFailure, int requestType,
                                              VRNotificationData* notice);
    // Without parameters, PUT and DELETE send an empty parameter list.
    platform::Ref<VRRequestHandle> putAction(const std::string& path, VRHttpNestedQueryStringWriter* parameters,
                                             const VRDelegate& onSuccess, const VRDelegate& onFailure, int requestType,
                                             VRNotificationData* notice);
    platform::Ref<VRRequestHandle> deleteAction(const std::string& path, VRHttpNestedQueryStringWriter* parameters,
                                                const VRDelegate& onSuccess, const VRDelegate& onFailure, int requestType,
                                                VRNotificationData* notice);
    platform::Ref<VRRequestHandle> _performAction(const std::string& path, VRHttpNestedQueryStringWriter* parameters,
                                                  const std::string& httpMethod, const VRDelegate& onSuccess,
                                                  const VRDelegate& onFailure, int requestType, VRNotificationData* notice,
                                                  bool requiresAuthentication = true, bool signWithConsumerOnly = false);

    // What a service hands the provider, seen by one process-wide listener just before: for
    // tests and tools that check a request's type and notice beside what the server receives.
    // The notice is borrowed for the call. Null removes the listener. Main thread only.
    struct SentAction {
        std::string m_sMethod;
        std::string m_sPath;
        int m_nRequestType = 0;
        VRNotificationData* m_pNotice = nullptr;  // null when the request has none
        bool m_bRequiresAuthentication = true;
    };
    using SentActionListener = std::function<void(const SentAction&)>;
    static void setSentActionListener(SentActionListener listener);

    // The loader's delegates (argument: the loader; next: the caller's two delegates). A reply
    // that is not a well-formed document takes the failure path.
    virtual void _onActionSucceeded(platform::Object* loader, platform::Object* next);
    virtual void _onActionFailed(platform::Object* loader, platform::Object* next);

    bool canReceiveCallbacksNow() const override { return true; }

    // The generic index and show requests of a service, found through its class so that a screen
    // that knows only the class can send them: the class actions "getIndexOnSuccess:onFailure:"
    // (first argument a VRServiceCallbacks holding the two delegates) and
    // "getShowWithId:onSuccess:onFailure:" (a String id, then a VRServiceCallbacks). A class
    // without the action has the missing override logged and false is answered.
    static bool requestIndex(const platform::ClassInfo& serviceClass, const VRDelegate& onSuccess,
                             const VRDelegate& onFailure);
    static bool requestShow(const platform::ClassInfo& serviceClass, const std::string& resourceId,
                            const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // Registers those class actions on a service class record (while building it).
    using IndexRequest = void (*)(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    using ShowRequest = void (*)(const std::string& resourceId, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void addIndexRequest(platform::ClassInfo& serviceClass, IndexRequest request);
    static void addShowRequest(platform::ClassInfo& serviceClass, ShowRequest request);

protected:
    void reportMissingOverride(const char* operation) const;

private:
    VRPointer<VRResourceNameMap> m_pKnownResources;  // made by init
};

// The caller's two delegates, travelling with the loader's.
class VRServiceCallbacks final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRServiceCallbacks() = default;
    VRServiceCallbacks(VRDelegate onSuccess, VRDelegate onFailure)
        : m_onSuccess(std::move(onSuccess)), m_onFailure(std::move(onFailure)) {}
    VRDelegate m_onSuccess;
    VRDelegate m_onFailure;
};
