// The in-app store stand-in: a payment queue for product identifiers whose transactions are
// answered one frame later by a policy (approve, decline, cancel); every payment is recorded.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class PurchasePolicy {
    Approve, // the transaction ends purchased
    Decline, // failed with a store error
    Cancel,  // failed because the player cancelled
};

// "approve", "decline" or "cancel"; nothing for any other text.
std::optional<PurchasePolicy> parsePurchasePolicy(const std::string& text);
const char* purchasePolicyName(PurchasePolicy policy);

struct PurchaseTransaction {
    enum State { PURCHASING = 0, PURCHASED = 1, FAILED = 2, RESTORED = 3 };
    static constexpr int ERROR_UNKNOWN = 0;
    static constexpr int ERROR_CANCELLED = 2; // the player cancelled the payment

    int m_nId = 0;              // 1, 2, ... in the order of the payments
    std::string m_sProductId;
    State m_nState = PURCHASING;
    int m_nError = ERROR_UNKNOWN; // for FAILED
    bool m_bFinished = false;
    int m_nQueuedAt = 0;          // the store's poll count when the payment was made
};

class PurchaseStore {
public:
    explicit PurchaseStore(PurchasePolicy policy = PurchasePolicy::Approve) : m_nPolicy(policy) {}

    void setPolicy(PurchasePolicy policy) { m_nPolicy = policy; }
    PurchasePolicy getPolicy() const { return m_nPolicy; }

    // Queues a payment; the poll() of the frame it was made in does not answer it yet.
    int addPayment(const std::string& productId);
    // Once a frame: answers the payments queued before the previous poll, by the policy in
    // force now, in order.
    std::vector<PurchaseTransaction> poll();
    // Marks an answered transaction finished; false for an unknown or already finished one.
    bool finishTransaction(int nId);

    // Every transaction so far with its outcome, in order (the recording).
    const std::vector<PurchaseTransaction>& getTransactions() const { return m_Transactions; }

private:
    PurchasePolicy m_nPolicy;
    std::vector<PurchaseTransaction> m_Transactions;
    size_t m_nAnswered = 0; // transactions before this index have been answered
    int m_nPolls = 0;       // poll() calls so far
};

} // namespace platform
