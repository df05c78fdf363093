// Notifications by name: observers registered for a name and/or a sender, told on one thread.
#pragma once

#include "objects/Values.h"
#include "runloop/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One posted notification; an object so that it can be the argument of an action.
class Notification final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    Notification() = default;
    Notification(std::string name, Ref<Object> sender, Ref<Dictionary> userInfo)
        : m_sName(std::move(name)), m_pSender(std::move(sender)), m_pUserInfo(std::move(userInfo)) {}

    const std::string& name() const { return m_sName; }
    Object* sender() const { return m_pSender.get(); }        // may be null
    Dictionary* userInfo() const { return m_pUserInfo.get(); } // may be null

private:
    std::string m_sName;
    Ref<Object> m_pSender;
    Ref<Dictionary> m_pUserInfo;
};

// Observers are called in the order they were added, on the centre's run loop thread. A post
// made on that thread delivers before it returns; a post from another thread is carried over to
// the loop and delivered there later. Observers added while a notification is delivered do not
// hear it; observers removed meanwhile are not called any more.
class NotificationCenter {
public:
    using ObserverId = uint64_t;  // 0 is never a valid id
    using Handler = std::function<void(const Notification&)>;

    // Delivers on the given loop (borrowed), or on whatever RunLoop::main() is at the time of
    // each post when loop is null.
    // Destroy it on that loop's thread; posts still on their way from other threads are dropped.
    explicit NotificationCenter(RunLoop* loop = nullptr) : m_pLoop(loop), m_pAlive(std::make_shared<char>(0)) {}
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process's centre, delivering on the main loop.
    static NotificationCenter& defaultCenter();

    // Observes notifications of that name (empty: every name) from that sender (null: any
    // sender). The owner only labels the registration for removeObserver(owner); it is never
    // dereferenced. The sender is compared by address and not retained.
    ObserverId addObserver(const void* owner, std::string_view name, const Object* sender, Handler handler);
    // The same, performing the selector on target (borrowed, not retained) with the notification
    // as its argument. The target must remove itself before it goes away.
    ObserverId addObserver(Object* target, Selector selector, std::string_view name, const Object* sender);

    void removeObserver(ObserverId id);
    // Every registration of the owner.
    void removeObserver(const void* owner);
    // The owner's registrations for that name (empty: any name) and sender (null: any sender).
    void removeObserver(const void* owner, std::string_view name, const Object* sender);

    void post(std::string_view name, Ref<Object> sender = nullptr, Ref<Dictionary> userInfo = nullptr);
    void post(Ref<Notification> notification);

    size_t observerCount() const;

private:
    struct Registration {
        ObserverId m_nId;
        const void* m_pOwner;      // label, never dereferenced
        std::string m_sName;       // empty: any name
        const Object* m_pSender;   // null: any sender; compared by address only
        std::shared_ptr<Handler> m_pHandler;
    };
    RunLoop& loop() const;
    void deliver(const Notification& notification);
    bool isRegistered(ObserverId id) const;

    RunLoop* m_pLoop;  // borrowed; null means the main loop
    std::shared_ptr<char> m_pAlive;  // watched weakly by deliveries in flight from other threads
    mutable std::mutex m_mutex;
    std::vector<Registration> m_registrations;  // in registration order
    ObserverId m_nNextId = 1;
};

} // namespace platform
