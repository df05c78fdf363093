// InAppPurchaseManager: purchased and restored products are provided to the game before the
// transaction is finished; failures are reported first, and a cancelled payment is finished
// without a notification.
#include "InAppPurchaseManager.h"

#include "InterfaceCPP.h"

#include "store/PurchaseStore.h"

// Queues payments with the store and brings the store's answers back to the game. Once loadStore
// has set m_bObserving, each update polls the store and sends purchased and restored transactions
// to completeTransaction and failed ones to failedTransaction. Both tell the game through
// InterfaceCPP before the store is asked to finish the transaction. One that is still purchasing
// is left unfinished.
void InAppPurchaseManager::purchase(const std::string& productId)
{
    m_Store.addPayment(productId);
}

void InAppPurchaseManager::update()
{
    // Without loadStore the store is not polled here, so a purchase brings the game no answer.
    if (!m_bObserving)
        return;
    for (const platform::PurchaseTransaction& transaction : m_Store.poll()) {
        switch (transaction.m_nState) {
        case platform::PurchaseTransaction::PURCHASED:
        case platform::PurchaseTransaction::RESTORED:
            completeTransaction(transaction);
            break;
        case platform::PurchaseTransaction::FAILED:
            failedTransaction(transaction);
            break;
        case platform::PurchaseTransaction::PURCHASING:
            break;
        }
    }
}

void InAppPurchaseManager::completeTransaction(const platform::PurchaseTransaction& transaction)
{
    InterfaceCPP::reportIAPSuccess(transaction.m_sProductId.c_str());
    finishTransaction(transaction, true);
}

void InAppPurchaseManager::failedTransaction(const platform::PurchaseTransaction& transaction)
{
    InterfaceCPP::reportIAPFailed();
    // The game has already heard of the failure above, cancelled or not; only the observer's
    // notification is skipped.
    if (transaction.m_nError == platform::PurchaseTransaction::ERROR_CANCELLED)
        m_Store.finishTransaction(transaction.m_nId);
    else
        finishTransaction(transaction, false);
}

void InAppPurchaseManager::finishTransaction(const platform::PurchaseTransaction& transaction, bool bSuccessful)
{
    m_Store.finishTransaction(transaction.m_nId);
    if (m_Observer)
        m_Observer(bSuccessful ? SUCCEEDED_NOTIFICATION : FAILED_NOTIFICATION, transaction.m_nId);
}
