// The store observer: adds payments for product identifiers to the store's queue and, as the
// store answers, reports each outcome to the game and finishes the transaction.
#pragma once

#include <functional>
#include <string>

namespace platform {
class PurchaseStore;
struct PurchaseTransaction;
} // namespace platform

class InAppPurchaseManager {
public:
    static constexpr const char* SUCCEEDED_NOTIFICATION = "kInAppPurchaseManagerTransactionSucceededNotification";
    static constexpr const char* FAILED_NOTIFICATION = "kInAppPurchaseManagerTransactionFailedNotification";
    // Told of every notification posted: its name and the transaction's id.
    using Observer = std::function<void(const char* pName, int nTransactionId)>;

    explicit InAppPurchaseManager(platform::PurchaseStore& store) : m_Store(store) {}

    // Starts observing the store's transactions.
    void loadStore() { m_bObserving = true; }
    void purchase(const std::string& productId);
    bool canMakePurchases() const { return true; }
    // Handles the transactions the store answered since the last call; once a frame.
    void update();
    void setObserver(Observer observer) { m_Observer = std::move(observer); }

private:
    void completeTransaction(const platform::PurchaseTransaction& transaction);
    void failedTransaction(const platform::PurchaseTransaction& transaction);
    void finishTransaction(const platform::PurchaseTransaction& transaction, bool bSuccessful);

    platform::PurchaseStore& m_Store; // borrowed; outlives the manager
    bool m_bObserving = false;
    Observer m_Observer;
};
