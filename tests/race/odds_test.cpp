/*
 * Checks the odds text shown for a horse. Two tests give oddsText a horse's money and the race's
 * total directly; the last fills a RaceState and lets ComputeOdds add up the pools first.
 */
#include "night/bets.h"

#include <gtest/gtest.h>

using namespace stridemark;

TEST(Odds, MoneyOnAHorseAgainstTheRace)
{
    // One division rounded to the nearest whole number would fail here: 20 / 7.5 is 2.67 and 1500
    // / 1022 is 1.47, yet both show 2.
    const struct {
        double money, race;
        const char* odds;
    } cases[] = {
        {25, 100, " 4/ 1"},    {2.5, 300, " 99/ 1"}, {600, 1000, " 2/ 1"}, {7.5, 20, " 2/ 1"},    {1024, 2000, " 2/ 1"},
        {0, 100, ""},          {100, 100, " 1/ 1"},  {0.5, 1000, ""},      {1.5, 1000, " 99/ 1"}, {1022, 1500, " 2/ 1"},
        {1026, 3000, " 3/ 1"}, {0, 0, ""},           {-5, 100, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(oddsText(c.money, c.race), c.odds) << c.money << " of " << c.race;
}

TEST(Odds, LargeRaceDoesNotOverflow)
{
    EXPECT_EQ(oddsText(40000, 80000), " 2/ 1");
    EXPECT_EQ(oddsText(32767.5, 32767.5), " 1/ 1");
    EXPECT_EQ(oddsText(1000, 1000000), " 99/ 1");
    // Totals no integer type holds, as only a damaged Bets file gives them.
    EXPECT_EQ(oddsText(3e38, 6e38), " 2/ 1");
    // The quotient, 3.4e21, is too big even for a 64-bit integer, so the limit of 99 must apply
    // before any conversion.
    EXPECT_EQ(oddsText(1e20, 3.4e41), " 99/ 1");
}

class OddsRace : public ::testing::Test {
protected:
    RaceState race;
    void SetUp() override
    {
        for (int h = 1; h <= PostCount; ++h) race.horseTable(h).pool = "0";
    }
    void money(int post, double total)
    {
        race.horseTotals(post).total += total;
        race.horseTotals(RaceTotalRow).total += total;
    }
};

TEST_F(OddsRace, PoolMatesShareTheirPoolsMoneyAndOdds)
{
    race.horseTable(2).pool = "2";
    race.horseTable(5).pool = "2";
    money(2, 10);
    money(5, 15);
    money(1, 75);
    // Pool 2 holds 10 + 15 = 25 of the race's 100, so both its posts show 4.
    ComputeOdds(race);
    EXPECT_EQ(race.horseTotals(2).odds, " 4/ 1");
    EXPECT_EQ(race.horseTotals(5).odds, " 4/ 1");
    EXPECT_EQ(race.horseTotals(1).odds, " 1/ 1");
    EXPECT_EQ(race.horseTotals(3).odds, "");
    EXPECT_EQ(race.poolTable(2).number, "2");
    EXPECT_EQ(race.poolTable(0 + 1).number, "");
    ComputeOdds(race); // a second run without new bets changes nothing
    // Adding to the last run's sum would give 50 here and odds of 2.
    EXPECT_EQ(race.poolTable(2).money, 25);
    EXPECT_EQ(race.horseTotals(5).odds, " 4/ 1");
}
