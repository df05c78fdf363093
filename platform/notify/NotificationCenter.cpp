// The notification centre.
#include "notify/NotificationCenter.h"

#include "objects/ClassDefinition.h"

#include <algorithm>
#include <cassert>

namespace platform {

// Keeps a mutex-guarded list of registrations and matches posted notifications against it on one
// run loop's thread. Adding and removing edit the list; both post overloads end in deliver, called
// directly when the poster is already on the loop's thread and otherwise from a closure queued on
// that loop. deliver copies the matches under the lock and calls them after letting go of it, so a
// handler can itself add, remove or post.
const ClassInfo& Notification::staticClass()
{
    return defineClassOnce<Notification, Object>("Notification");
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* s_pCenter = new NotificationCenter();  // lives until exit
    return *s_pCenter;
}

RunLoop& NotificationCenter::loop() const
{
    return m_pLoop != nullptr ? *m_pLoop : RunLoop::main();
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const void* owner, std::string_view name,
                                                               const Object* sender, Handler handler)
{
    assert(handler && "NotificationCenter.cpp: handler");
    std::lock_guard<std::mutex> lock(m_mutex);
    const ObserverId id = m_nNextId++;
    // The handler sits behind a shared_ptr so that a delivery's snapshot keeps it alive even when
    // the registration is erased during the call.
    m_registrations.push_back(
        Registration{id, owner, std::string(name), sender, std::make_shared<Handler>(std::move(handler))});
    return id;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(Object* target, Selector selector,
                                                               std::string_view name, const Object* sender)
{
    assert(target != nullptr && selector && "NotificationCenter.cpp: target != nullptr && selector");
    // The target doubles as the owner label, so removeObserver(target) drops these registrations
    // too.
    return addObserver(target, name, sender, [target, selector](const Notification& notification) {
        target->perform(selector, const_cast<Notification*>(&notification));
    });
}

void NotificationCenter::removeObserver(ObserverId id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_registrations, [id](const Registration& r) { return r.m_nId == id; });
}

void NotificationCenter::removeObserver(const void* owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_registrations, [owner](const Registration& r) { return r.m_pOwner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, std::string_view name, const Object* sender)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_registrations, [&](const Registration& r) {
        // The wildcards belong to the arguments, not to the registrations: removing with name "A"
        // leaves the owner's registration under the empty name in place, because "" differs from
        // "A".
        return r.m_pOwner == owner && (name.empty() || r.m_sName == name) && (sender == nullptr || r.m_pSender == sender);
    });
}

size_t NotificationCenter::observerCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_registrations.size();
}

bool NotificationCenter::isRegistered(ObserverId id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_registrations.begin(), m_registrations.end(),
                       [id](const Registration& r) { return r.m_nId == id; });
}

void NotificationCenter::post(std::string_view name, Ref<Object> sender, Ref<Dictionary> userInfo)
{
    post(makeRef<Notification>(std::string(name), std::move(sender), std::move(userInfo)));
}

void NotificationCenter::post(Ref<Notification> notification)
{
    assert(notification && "NotificationCenter.cpp: notification");
    RunLoop& target = loop();
    if (target.isCurrentThread()) {
        deliver(*notification);
        return;
    }
    // The closure's own Ref keeps the notification, with its sender and user info, alive until the
    // loop runs it. The weak pointer is tested on the loop's thread, where the centre is also
    // destroyed, so the centre cannot go away between the test and the delivery.
    target.post([this, alive = std::weak_ptr<char>(m_pAlive), notification] {
        if (!alive.expired())
            deliver(*notification);
    });
}

void NotificationCenter::deliver(const Notification& notification)
{
    // Snapshot the matching observers, then call each one that is still registered.
    std::vector<std::pair<ObserverId, std::shared_ptr<Handler>>> matching;
    {
        // Held for this block only: isRegistered below takes the same non-recursive mutex, and so
        // do handlers that add or remove observers.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Registration& r : m_registrations) {
            if (!r.m_sName.empty() && r.m_sName != notification.name())
                continue;
            if (r.m_pSender != nullptr && r.m_pSender != notification.sender())
                continue;
            matching.emplace_back(r.m_nId, r.m_pHandler);
        }
    }
    for (auto& [id, handler] : matching) {
        // Asked afresh before each call, since an earlier handler in this round may have removed
        // this one.
        if (isRegistered(id))
            (*handler)(notification);
    }
}

} // namespace platform
