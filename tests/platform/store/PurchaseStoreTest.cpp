// The stand-in store answers every payment on a later poll, by the policy, and records it.
#include "store/PurchaseStore.h"

#include <gtest/gtest.h>

namespace {

using platform::PurchasePolicy;
using platform::PurchaseStore;
using platform::PurchaseTransaction;

// Each policy gets a fresh store and a single payment, which takes two polls to come back. An
// approved payment carries ERROR_UNKNOWN as well, so the error code tells nothing by itself: it
// only separates a declined payment from a cancelled one once the state is FAILED.
TEST(PurchaseStoreTest, EachPolicyGivesItsOutcome)
{
    struct Case {
        PurchasePolicy policy;
        PurchaseTransaction::State state;
        int nError;
    };
    const Case cases[] = {
        {PurchasePolicy::Approve, PurchaseTransaction::PURCHASED, PurchaseTransaction::ERROR_UNKNOWN},
        {PurchasePolicy::Decline, PurchaseTransaction::FAILED, PurchaseTransaction::ERROR_UNKNOWN},
        {PurchasePolicy::Cancel, PurchaseTransaction::FAILED, PurchaseTransaction::ERROR_CANCELLED},
    };
    for (const Case& c : cases) {
        PurchaseStore store(c.policy);
        store.addPayment("com.example.token1");
        // The payment already exists here, yet the first poll must return nothing; the answer
        // belongs to the second.
        EXPECT_TRUE(store.poll().empty());
        const auto answered = store.poll();
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_EQ(answered[0].m_sProductId, "com.example.token1");
        EXPECT_EQ(answered[0].m_nState, c.state) << platform::purchasePolicyName(c.policy);
        EXPECT_EQ(answered[0].m_nError, c.nError) << platform::purchasePolicyName(c.policy);
    }
}

TEST(PurchaseStoreTest, PaymentsAreAnsweredOnceInOrderAndNeverAtOnce)
{
    PurchaseStore store;
    const int nFirst = store.addPayment("a");
    const int nSecond = store.addPayment("b");
    EXPECT_EQ(store.getTransactions()[0].m_nState, PurchaseTransaction::PURCHASING);
    EXPECT_TRUE(store.poll().empty()); // the frame the payments were made in
    // Added between two polls, "c" has not yet sat through one of its own. The next poll therefore
    // answers only the first two, and "c" follows one poll later.
    const int nLate = store.addPayment("c");
    const auto answered = store.poll();
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[0].m_nId, nFirst);
    EXPECT_EQ(answered[1].m_nId, nSecond);
    const auto late = store.poll();
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].m_nId, nLate);
    EXPECT_TRUE(store.poll().empty());
    // Finishing succeeds once per id: a repeat and an id never handed out both return false. A
    // finished transaction is marked but stays in the list, so index 0 is still the first payment.
    EXPECT_TRUE(store.finishTransaction(nFirst));
    EXPECT_FALSE(store.finishTransaction(nFirst));
    EXPECT_FALSE(store.finishTransaction(99));
    EXPECT_TRUE(store.getTransactions()[0].m_bFinished);
    EXPECT_FALSE(store.getTransactions()[1].m_bFinished);
}

TEST(PurchaseStoreTest, AnUnansweredPaymentCannotBeFinished)
{
    PurchaseStore store;
    const int nId = store.addPayment("a");
    EXPECT_FALSE(store.finishTransaction(nId));
    // One poll does not yet answer the payment, so finishing it is refused after this call just as
    // before it.
    store.poll();
    EXPECT_FALSE(store.finishTransaction(nId));
}

TEST(PurchaseStoreTest, PolicyNamesParseBack)
{
    for (PurchasePolicy policy : {PurchasePolicy::Approve, PurchasePolicy::Decline, PurchasePolicy::Cancel})
        EXPECT_EQ(platform::parsePurchasePolicy(platform::purchasePolicyName(policy)), policy);
    // Names are matched by case, and an empty name gives no policy instead of some default.
    EXPECT_FALSE(platform::parsePurchasePolicy("Approve").has_value());
    EXPECT_FALSE(platform::parsePurchasePolicy("").has_value());
}

} // namespace
