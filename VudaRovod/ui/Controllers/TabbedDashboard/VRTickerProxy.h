// The dashboard ticker's messages: fetched once per run (page 1 of the service's tickers), then
// handed out one at a time, round robin, to whoever asks. One shared instance, never released.
// Main thread only.
#pragma once

#include "Common/VRCallbackable.h"
#include "objects/Object.h"
#include "objects/Ref.h"

#include <optional>
#include <string>
#include <vector>

class VRPaginatedSeries;

class VRTickerProxyRecipient {
public:
    virtual ~VRTickerProxyRecipient() = default;
    virtual void newTickerMessage(const std::string& message) = 0;
};

class VRTickerProxy final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static VRTickerProxy& instance();

    // Class operations passing to the instance.
    static void queueNewMessage(const std::string& message) { instance()._queueNewMessage(message); }
    static void neverMind(VRTickerProxyRecipient* recipient) { instance()._neverMind(recipient); }
    static void getNextMessage(VRTickerProxyRecipient* recipient) { instance()._getNextMessage(recipient); }

    // At the front of the messages (a list of capacity 10 is made when there is none).
    void _queueNewMessage(const std::string& message);
    // Forgets the waiting recipient when it is this one.
    void _neverMind(VRTickerProxyRecipient* recipient);
    // Without a list: remembers the recipient and fetches (only online). With one: the message at
    // the index (back to 0 past the end) goes to the recipient and the index moves on; an empty
    // list hands out nothing.
    void _getNextMessage(VRTickerProxyRecipient* recipient);
    // The fetch's reply: the tickers' messages in order; a waiting recipient gets the next one.
    void _tickerMessagesRecieved(VRPaginatedSeries* series);
    bool canReceiveCallbacksNow() const override { return true; }

    const std::optional<std::vector<std::string>>& tickerMessages() const { return mTickerMessages; }
    unsigned currMessageIndex() const { return mCurrMessageIndex; }
    VRTickerProxyRecipient* recipient() const { return mRecipient; }
    // Back to the unfetched state (tests run several dashboards in one process).
    void reset();

private:
    void _kickTicker();

    std::optional<std::vector<std::string>> mTickerMessages;  // nullopt until fetched
    unsigned mCurrMessageIndex = 0;                            // the next message to hand out
    VRTickerProxyRecipient* mRecipient = nullptr;              // borrowed: the one waiting
    bool mFetching = false;                                    // a fetch is under way
};
