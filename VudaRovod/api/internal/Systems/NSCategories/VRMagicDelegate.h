// A delegate proxy: messages sent through it reach the actual delegate (not retained) only when
// that delegate answers them; justResponded tells whether the last one did. Nothing in the client
// makes one; it is kept for pages that want optional delegate calls without checks.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"

class VRMagicDelegate final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRMagicDelegate() = default;
    explicit VRMagicDelegate(platform::Object* actual) : m_pActualDelegate(actual) {}

    platform::Object* actualDelegate() const { return m_pActualDelegate; }
    void setActualDelegate(platform::Object* actual) { m_pActualDelegate = actual; }
    bool justResponded() const { return m_bJustResponded; }

    // Runs the message on the actual delegate when it answers it (its result), else null.
    platform::Ref<platform::Object> forward(platform::Selector selector, platform::Object* first = nullptr,
                                            platform::Object* second = nullptr);

private:
    platform::Object* m_pActualDelegate = nullptr;  // borrowed
    bool m_bJustResponded = false;
};
