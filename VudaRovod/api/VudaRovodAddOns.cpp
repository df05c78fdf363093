// The add-on registry: classes told about the session's life through class actions, in the order
// they registered.
#include "VudaRovod.h"

#include "objects/Values.h"

#include <vector>

namespace {

// Keeps one list of class records for the whole process and forwards session events to them as
// class actions looked up by selector name. Registration appends to the list. The start, stop,
// login and logout calls go through tellEach, which skips a class that does not answer the
// selector. The push question walks the list itself, because it needs each answer and may stop
// early.
std::vector<const platform::ClassInfo*>& addOns()
{
    static std::vector<const platform::ClassInfo*> s_addOns;  // static records, main thread only
    return s_addOns;
}

void tellEach(const char* selector, platform::Object* argument = nullptr)
{
    const platform::Selector named = platform::Selector::named(selector);
    // A copy: an add-on may register another while it is told.
    const std::vector<const platform::ClassInfo*> classes = addOns();
    for (const platform::ClassInfo* addOn : classes) {
        if (addOn->respondsToClassAction(named))
            addOn->performClassAction(named, argument);
    }
}

} // namespace

void VudaRovod::registerAddOn(const platform::ClassInfo& addOn)
{
    // Only the address is kept, so the record must outlive the list. Nothing checks for
    // duplicates: a class registered twice is told twice.
    addOns().push_back(&addOn);
}

void VudaRovod::initializeAddOns(const platform::Dictionary* settings)
{
    tellEach("initializeAddOn:", const_cast<platform::Dictionary*>(settings));
}

void VudaRovod::shutdownAddOns()
{
    tellEach("shutdownAddOn");
}

void VudaRovod::notifyAddOnsUserLoggedIn()
{
    tellEach("userLoggedIn");
}

void VudaRovod::notifyAddOnsUserLoggedOut()
{
    tellEach("userLoggedOut");
}

// Asks in registration order and stops at the first yes, so later add-ons never hear of that
// notification. A null answer, or one that is not a Number, counts as no.
bool VudaRovod::allowAddOnsToRespondToPushNotification(const platform::Dictionary* notification, bool duringLaunch)
{
    static const platform::Selector s_respond = platform::Selector::named("respondToPushNotification:duringApplicationLaunch:");
    const platform::Ref<platform::Number> launch = platform::Number::fromBool(duringLaunch);
    const std::vector<const platform::ClassInfo*> classes = addOns();
    for (const platform::ClassInfo* addOn : classes) {
        if (!addOn->respondsToClassAction(s_respond))
            continue;
        const platform::Ref<platform::Object> answer =
            addOn->performClassAction(s_respond, const_cast<platform::Dictionary*>(notification), launch.get());
        const auto* yes = dynamic_cast<const platform::Number*>(answer.get());
        if (yes != nullptr && yes->boolValue())
            return true;
    }
    return false;
}
