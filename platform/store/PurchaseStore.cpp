// PurchaseStore: the queue, the policy and the record.
#include "store/PurchaseStore.h"

namespace platform {

// Holds every payment in one vector in the order made, so a transaction's id is its index plus one
// and a single index parts the answered ones from those still waiting. addPayment() appends,
// poll() moves that index forward while stamping outcomes, and finishTransaction() accepts only
// ids the index has passed. Policy names convert both ways, and parsing is case-sensitive.
std::optional<PurchasePolicy> parsePurchasePolicy(const std::string& text)
{
    if (text == "approve")
        return PurchasePolicy::Approve;
    if (text == "decline")
        return PurchasePolicy::Decline;
    if (text == "cancel")
        return PurchasePolicy::Cancel;
    return std::nullopt;
}

const char* purchasePolicyName(PurchasePolicy policy)
{
    switch (policy) {
    case PurchasePolicy::Approve:
        return "approve";
    case PurchasePolicy::Decline:
        return "decline";
    case PurchasePolicy::Cancel:
        return "cancel";
    }
    return "?";
}

int PurchaseStore::addPayment(const std::string& productId)
{
    PurchaseTransaction transaction;
    transaction.m_nId = static_cast<int>(m_Transactions.size()) + 1;
    transaction.m_sProductId = productId;
    transaction.m_nQueuedAt = m_nPolls;
    m_Transactions.push_back(transaction);
    return transaction.m_nId;
}

std::vector<PurchaseTransaction> PurchaseStore::poll()
{
    std::vector<PurchaseTransaction> answered;
    // The strict comparison makes the delay: a payment queued at count 3 is skipped by the poll
    // running at 3 and answered by the one at 4. Queue counts never fall along the vector, so the
    // loop can stop at the first payment that is too recent.
    for (; m_nAnswered < m_Transactions.size() && m_Transactions[m_nAnswered].m_nQueuedAt < m_nPolls; m_nAnswered++) {
        PurchaseTransaction& transaction = m_Transactions[m_nAnswered];
        switch (m_nPolicy) {
        case PurchasePolicy::Approve:
            transaction.m_nState = PurchaseTransaction::PURCHASED;
            break;
        case PurchasePolicy::Decline:
            transaction.m_nState = PurchaseTransaction::FAILED;
            transaction.m_nError = PurchaseTransaction::ERROR_UNKNOWN;
            break;
        case PurchasePolicy::Cancel:
            transaction.m_nState = PurchaseTransaction::FAILED;
            transaction.m_nError = PurchaseTransaction::ERROR_CANCELLED;
            break;
        }
        // A copy: finishing the transaction later changes only the stored record.
        answered.push_back(transaction);
    }
    m_nPolls++;
    return answered;
}

bool PurchaseStore::finishTransaction(int nId)
{
    if (nId < 1 || static_cast<size_t>(nId) > m_nAnswered)
        return false;
    PurchaseTransaction& transaction = m_Transactions[static_cast<size_t>(nId) - 1];
    if (transaction.m_bFinished)
        return false;
    transaction.m_bFinished = true;
    return true;
}

} // namespace platform
