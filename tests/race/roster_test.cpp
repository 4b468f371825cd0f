#include "night/roster.h"

#include <gtest/gtest.h>

using namespace stridemark;

class Roster : public ::testing::Test {
protected:
    RaceState race;
    void roster(std::initializer_list<BettorRow> rows)
    {
        race.clearBettorList();
        race.bettorCount = 1;
        for (const BettorRow& r : rows) race.bettorList(race.bettorCount++) = r;
    }
};

TEST_F(Roster, NewBettorTakesTheNextRowNumberWhenFree)
{
    roster({{1, "SMITH-JOHN"}, {2, "JONES-MARY"}});
    EXPECT_EQ(newBettorNumber(race, {}), 3);
}

TEST_F(Roster, NumberOfARemainingBettorIsNeverGivenAgain)
{
    // Saved after JONES-MARY (2) was deleted: rows hold 1 and 3, count is 3.
    roster({{1, "SMITH-JOHN"}, {3, "ADAMS-BOB"}});
    EXPECT_EQ(newBettorNumber(race, {}), 2);
    // JONES-MARY's refunded records still carry 2: the new bettor must not inherit them.
    EXPECT_EQ(newBettorNumber(race, {1, 2, 3}), 4);
}

TEST_F(Roster, FullRosterHasNoNumber)
{
    race.clearBettorList();
    for (int r = 1; r <= MaxBettors; ++r) race.bettorList(r) = {r, "B" + std::to_string(r)};
    race.bettorCount = MaxBettors + 1;
    EXPECT_EQ(newBettorNumber(race, {}), 0);
}

TEST_F(Roster, LookupByNameSkipsDeletedRows)
{
    roster({{1, "SMITH-JOHN"}, {DeletedBettor, ""}, {3, "ADAMS-BOB"}});
    EXPECT_EQ(findBettorRow(race, "ADAMS-BOB"), 3);
    EXPECT_EQ(findBettorRow(race, ""), 0);
    EXPECT_EQ(findBettorRow(race, "smith-john"), 0);
}

TEST_F(Roster, MinusBetsRefundOnlyTheBetsThatStandInLedgerOrder)
{
    // Bettor 1's $4 PLACE on post 9 was taken back: refunding it again would
    // hand back money never paid.
    const BetRecord ledger[] = {{1, 2, 1, 5}, {1, 7, 3, 3}, {2, 2, 1, 9}, {1, 9, 2, 4}, {1, 9, 2, -4}};
    int r = 1;
    for (const BetRecord& b : ledger) race.betLedger(r++) = b;
    race.betCount = r;
    EXPECT_EQ(netStake(race, 1), 8);
    EXPECT_EQ(netStake(race, 1, 2), 5);
    const std::vector<BetRecord> bettor = minusBetsFor(race, 1, 0);
    const std::vector<BetRecord> expected{{1, 2, 1, -5}, {1, 7, 3, -3}};
    EXPECT_EQ(bettor, expected);
    const std::vector<BetRecord> post = minusBetsFor(race, 0, 2);
    EXPECT_EQ(post, (std::vector<BetRecord>{{1, 2, 1, -5}, {2, 2, 1, -9}}));
}
