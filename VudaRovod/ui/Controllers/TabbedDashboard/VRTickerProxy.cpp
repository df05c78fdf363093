// The ticker's message source.
#include "TabbedDashboard/VRTickerProxy.h"

#include "Feeds/VRFeedResources.h"
#include "Feeds/VRFeedServices.h"
#include "VRPaginatedSeries.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;

// Fetches the ticker messages and deals them out in turn. A request made while there is no list
// parks the asker in mRecipient and starts a fetch; the reply arrives through the selectors
// registered here, stores the list and serves the parked asker. There is one waiting place, so a
// later asker replaces an earlier one.
const ClassInfo& VRTickerProxy::staticClass()
{
    return defineClassOnce<VRTickerProxy, Object>("VRTickerProxy", [](ClassInfo& cls) {
        // The fetch's success delegate; the selector's spelling is the one replies are sent to.
        cls.addAction(Selector::named("_tickerMessagesRecieved:"), [](Object& self, Object* series, Object*) {
            // A reply of another type casts to null, which is handled like an empty series.
            static_cast<VRTickerProxy&>(self)._tickerMessagesRecieved(dynamic_cast<VRPaginatedSeries*>(series));
            return Ref<Object>();
        });
        // Only the flag is cleared: the recipient stays parked and the list stays unset, so the
        // next request can fetch again.
        cls.addAction(Selector::named("_tickerFetchFailed:"), [](Object& self, Object*, Object*) {
            static_cast<VRTickerProxy&>(self).mFetching = false;
            return Ref<Object>();
        });
    });
}

namespace {
const bool s_bVRTickerProxyRegistered = (VRTickerProxy::staticClass(), true);
} // namespace

VRTickerProxy& VRTickerProxy::instance()
{
    (void)s_bVRTickerProxyRegistered;
    static VRTickerProxy* s_pInstance = [] {
        Ref<VRTickerProxy> proxy = makeRef<VRTickerProxy>();
        // This extra reference outlasts the local Ref, which would otherwise destroy the object
        // when the lambda returns.
        proxy->retain();  // lives for the whole run
        return proxy.get();
    }();
    return *s_pInstance;
}

void VRTickerProxy::reset()
{
    mTickerMessages.reset();
    mFetching = false;
    mCurrMessageIndex = 0;
    mRecipient = nullptr;
}

void VRTickerProxy::_queueNewMessage(const std::string& message)
{
    if (!mTickerMessages) {
        // Once a list exists, _getNextMessage reads from it and starts no fetch.
        mTickerMessages.emplace();
        mTickerMessages->reserve(10);
    }
    mTickerMessages->insert(mTickerMessages->begin(), message);
}

void VRTickerProxy::_neverMind(VRTickerProxyRecipient* recipient)
{
    // The comparison keeps one recipient from cancelling another's wait. The pointer is borrowed,
    // so a waiting recipient must call this before it is destroyed.
    if (mRecipient == recipient)
        mRecipient = nullptr;
}

void VRTickerProxy::_getNextMessage(VRTickerProxyRecipient* recipient)
{
    if (!mTickerMessages) {
        mRecipient = recipient;
        _kickTicker();
        return;
    }
    // Wraps before reading: with three messages, index 3 becomes 0. This also covers a new list
    // that is shorter than the old one.
    if (mCurrMessageIndex >= mTickerMessages->size())
        mCurrMessageIndex = 0;
    if (mTickerMessages->empty() || recipient == nullptr)
        return;
    // The text is copied and the index advanced before the call, so a recipient that queues or
    // requests a message from its callback disturbs neither.
    const std::string message = (*mTickerMessages)[mCurrMessageIndex];
    ++mCurrMessageIndex;
    recipient->newTickerMessage(message);
}

void VRTickerProxy::_kickTicker()
{
    // One fetch at a time: a dashboard asks on building and again when its view loads.
    if (mFetching || !VudaRovod::isOnline())
        return;
    // Set before the request goes out, so a reply arriving during getPage would not have its
    // cleared flag overwritten.
    mFetching = true;
    VRTickerService::getPage(1, VRDelegate(this, Selector::named("_tickerMessagesRecieved:")),
                             VRDelegate(this, Selector::named("_tickerFetchFailed:")));
}

void VRTickerProxy::_tickerMessagesRecieved(VRPaginatedSeries* series)
{
    mFetching = false;
    std::vector<std::string> messages;
    if (series != nullptr)
        for (size_t i = 0; i < series->count(); ++i)
            if (const auto* ticker = dynamic_cast<const VRTicker*>(series->objectAtIndex(i)))
                messages.push_back(ticker->m_sMessage.value_or(""));
    // Even an empty result is stored as a list, so later requests hand out nothing and do not
    // fetch again.
    mTickerMessages = std::move(messages);
    if (mRecipient != nullptr) {
        VRTickerProxyRecipient* waiting = mRecipient;
        mRecipient = nullptr;
        _getNextMessage(waiting);
    }
}
