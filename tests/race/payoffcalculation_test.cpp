/*
 * Settles small invented races and checks the pools, rates and payments against figures that can
 * be worked by hand. A SmallRace collects bets, keeping the stored totals in step with the bet
 * records, and settle hands both to calculatePayoffs. The result's winning stakes and rates then
 * go through bettorPayoff or payWinner to give each bettor's money. Fixed examples cover rates,
 * coupled posts, unbacked pools, bad input and extreme values, and a seeded random run checks that
 * money paid matches money bet. Typed house percentages are tested separately at the end.
 */
#include "night/payoffcalculation.h"

#include "core/money.h"

#include <gtest/gtest.h>

#include <random>

using namespace stridemark;

namespace {

struct SmallRace {
    RaceState state;
    std::vector<BetRecord> bets;

    // Posts left at "0" run uncoupled, while posts given the same other label count as one entry.
    // With posts 2 and 5 both labelled "1", a bet on 2 wins when 5 finishes first.
    explicit SmallRace(std::initializer_list<std::pair<int, const char*>> pools = {})
    {
        for (int h = 1; h <= PostCount; ++h) state.horseTable(h).pool = "0";
        for (auto [post, pool] : pools) state.horseTable(post).pool = pool;
    }
    // Adds the record and both sets of totals together, since settling receives the records and
    // the totals side by side. A negative amount takes back an earlier bet: 10 and then -10 leaves
    // two records but totals of zero.
    void bet(int bettor, int post, int code, double amount)
    {
        bets.push_back({bettor, post, code, amount});
        // The amount goes to the post's own row and to the whole race's row, so a 10 win bet on
        // post 3 raises win and total by 10 in each.
        for (int row : {post, RaceTotalRow}) {
            HorseTotalsRow& t = state.horseTotals(row);
            (code == Win ? t.win : code == Place ? t.place : t.show) += amount;
            t.total += amount;
        }
    }
    // The house share is a percentage given as text. Settling changes nothing in the race, so one
    // race can be settled again with other finishers or another percentage.
    PayoffResult settle(int first, int second, int third, const char* house = "0") const
    {
        return calculatePayoffs({first, second, third, house}, state, bets);
    }
};

// Takes the race by value and replays the bets through bet(), so the totals are built along with
// the records.
SmallRace raceOf(SmallRace race, std::initializer_list<BetRecord> bets)
{
    for (const BetRecord& b : bets) race.bet(b.bettor, b.post, b.code, b.amount);
    return race;
}

// Bets come to 60 to win, 30 to place and 20 to show, 110 in all. With no coupled posts, each
// finisher pays only on bets naming that post.
SmallRace sevenBettorsNoPools()
{
    return raceOf(SmallRace(), {{1, 3, Win, 10},
                                {1, 1, Show, 4},
                                {2, 3, Win, 5},
                                {2, 3, Place, 8},
                                {3, 1, Win, 20},
                                {3, 1, Place, 10},
                                {4, 2, Win, 15},
                                {4, 2, Place, 6},
                                {4, 2, Show, 6},
                                {5, 4, Win, 10},
                                {5, 4, Show, 3},
                                {6, 5, Place, 6},
                                {6, 5, Show, 2},
                                {7, 3, Show, 5}});
}

// Bets come to 50 to win, 18 to place and 16 to show, 84 in all. Posts 2 and 5 are coupled, so
// when 5 wins, the 10 bet on 2 and the 5 bet on 5 both count as winning stakes.
SmallRace coupledEntryWinsNobodyBackedSecondToPlace()
{
    return raceOf(SmallRace({{2, "1"}, {5, "1"}}), {{1, 2, Win, 10},
                                                    {2, 5, Win, 5},
                                                    {2, 5, Show, 4},
                                                    {3, 1, Win, 20},
                                                    {3, 1, Show, 6},
                                                    {4, 4, Place, 10},
                                                    {4, 3, Show, 2},
                                                    {5, 6, Win, 15},
                                                    {5, 6, Place, 8},
                                                    {6, 2, Show, 4}});
}

} // namespace

TEST(Payoffs, SevenBettorsNoPoolsHouseTakesTen)
{
    const PayoffResult p = sevenBettorsNoPools().settle(3, 1, 5, "10");
    // Ten percent of the 110 bet is 11, which leaves 54, 27 and 18 in the win, place and show
    // pools.
    EXPECT_DOUBLE_EQ(p.houseAmount, 11.0);
    EXPECT_EQ(p.winStakeTotal, 15);
    EXPECT_EQ(p.placeStakeTotal, 18);
    EXPECT_EQ(p.showStakeTotal, 11);
    // Rates run win, place and show on the first horse, place and show on the second, then show on
    // the third. Win is 54 / 15 = 3.6. The place pool is halved between two finishers, so the
    // first horse pays 13.5 / 8 = 1.6875. The show pool is split in three, so the third horse pays
    // 6 / 2 = 3.
    const std::array<float, 6> rates{3.6f, 1.6875f, 1.2f, 1.35f, 1.5f, 3.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(p.rates[static_cast<std::size_t>(i)], rates[static_cast<std::size_t>(i)], 1e-6);
    // Rounding is for display only. Bettor 2's 8 to place pays 8 x 1.6875 = 13.5, where the
    // displayed 1.69 would give 13.52.
    const char* shown[] = {"$3.60", "$1.69", "$1.20", "$1.35", "$1.50", "$3.00"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(formatMoney(p.rates[static_cast<std::size_t>(i)], DollarsGrouped), shown[i]);
    const std::pair<int, double> payoffs[] = {{1, 42}, {2, 31.5}, {3, 13.5}, {6, 6}, {7, 6}};
    for (auto [bettor, amount] : payoffs)
        EXPECT_NEAR(bettorPayoff(p.winningStakes(bettor), p.rates), amount, 1e-4) << bettor;
    EXPECT_FALSE(isWinningBettor(p.winningStakes(4)));
    EXPECT_EQ(p.paidTotal, 0.0f); // the house's share is not paid to anyone
    EXPECT_EQ(p.houseAmount, 11.0f);
}

TEST(Payoffs, CoupledEntryWinsNobodyBackedSecondToPlace)
{
    const PayoffResult p = coupledEntryWinsNobodyBackedSecondToPlace().settle(5, 1, 3);
    EXPECT_EQ(p.winStakeTotal, 15);
    EXPECT_EQ(p.placeStakeTotal, 0);
    EXPECT_EQ(p.showStakeTotal, 16);
    // Nobody backed either placed finisher to place, so the 18 in that pool is split evenly
    // between the other two: 50 + 9 = 59 to win and 16 + 9 = 25 to show.
    EXPECT_EQ(p.winPool, 59);
    EXPECT_EQ(p.placePool, 0);
    EXPECT_EQ(p.showPool, 25);
    EXPECT_EQ(p.finisherMoney, (std::array<float, 6>{15, 0, 8, 0, 6, 2}));
    EXPECT_EQ(p.rates[0], 3.9333334f);
    EXPECT_EQ(p.rates[1], 0.0f);
    // A third of the show pool over the stake on the entry: 25 / 3 / 8 = 1.0416666.
    EXPECT_EQ(p.rates[2], 1.0416666f);
    EXPECT_EQ(p.rates[3], 0.0f);
    EXPECT_EQ(p.rates[4], 1.3888888f);
    EXPECT_EQ(p.rates[5], 4.1666665f);

    // With 5 percent taken, the show pool is 23.75 and the rate 23.75 / 3 / 8 = 0.9895833, so a
    // winning rate can fall below 1 and return less than the stake.
    EXPECT_EQ(coupledEntryWinsNobodyBackedSecondToPlace().settle(5, 1, 3, "5").rates[2], 0.9895833f);
}

TEST(Payoffs, PayingEveryWinnerOfTheSecondExampleBringsPaidToTheMoneyBet)
{
    const PayoffResult p = coupledEntryWinsNobodyBackedSecondToPlace().settle(5, 1, 3);
    const WinnerPayment second = payWinner(p.winningStakes(2), p.rates);
    EXPECT_EQ(formatMoney(second.amounts[WinOnFirst], DollarsGrouped), "$19.67");
    EXPECT_EQ(formatMoney(second.amounts[ShowOnFirst], DollarsGrouped), "$4.17");
    // Each column is rounded to ten-thousandths before adding: 19.6667 + 4.1667 = 23.8334,
    // although the unrounded sum is nearer 23.8333.
    EXPECT_EQ(second.firstTotal, 23.8334f);
    EXPECT_EQ(second.amountToPay, 23.8334f);
    float paid = p.houseAmount; // what the house keeps, then each winner's money
    const float expected[] = {39.3333f, 23.8334f, 8.3333f, 8.3333f, 4.1667f};
    int i = 0;
    for (int bettor : {1, 2, 3, 4, 6}) {
        const WinnerPayment pay = payWinner(p.winningStakes(bettor), p.rates);
        EXPECT_EQ(pay.amountToPay, expected[i++]) << bettor;
        paid += pay.amountToPay;
    }
    EXPECT_EQ(formatMoney(paid, DollarsGrouped), "$84.00");
}

TEST(Payoffs, PoolShiftingTable)
{
    struct Case {
        const char* what;
        std::function<void(SmallRace&)> bets;
        int first, second, third;
        std::array<float, 3> pools;
        bool noWinners;
    };
    // A pool without winning stakes is shared equally among the pools that have them. In the first
    // case the 10 bet to win gives 5 to place and 5 to show, making 11 and 9; where only one pool
    // has winners, it takes everything.
    const Case cases[] = {
        {"nobody backed the winner to win",
         [](SmallRace& r) {
             r.bet(1, 1, Win, 10);
             r.bet(2, 2, Place, 6);
             r.bet(3, 3, Show, 4);
         },
         2,
         2,
         3,
         {0, 11, 9},
         false},
        {"only show stakes",
         [](SmallRace& r) {
             r.bet(1, 1, Win, 10);
             r.bet(2, 3, Show, 4);
         },
         2,
         4,
         3,
         {0, 0, 14},
         false},
        {"only place stakes",
         [](SmallRace& r) {
             r.bet(1, 1, Win, 10);
             r.bet(2, 3, Place, 4);
         },
         2,
         3,
         4,
         {0, 14, 0},
         false},
        {"no winning stake anywhere", [](SmallRace& r) { r.bet(1, 1, Win, 10); }, 2, 3, 4, {10, 0, 0}, true},
        {"only win stakes",
         [](SmallRace& r) {
             r.bet(1, 1, Win, 10);
             r.bet(2, 2, Place, 6);
         },
         1,
         3,
         4,
         {16, 0, 0},
         false},
        {"no show stakes",
         [](SmallRace& r) {
             r.bet(1, 1, Win, 10);
             r.bet(2, 1, Place, 6);
             r.bet(3, 5, Show, 4);
         },
         1,
         2,
         3,
         {12, 8, 0},
         false},
        {"a cancelled stake is no stake",
         [](SmallRace& r) {
             r.bet(1, 1, Win, 10);
             r.bet(1, 1, Win, -10);
             r.bet(2, 2, Win, 5);
         },
         1,
         2,
         3,
         {5, 0, 0},
         true},
    };
    for (const Case& c : cases) {
        SmallRace r;
        c.bets(r);
        const PayoffResult p = r.settle(c.first, c.second, c.third);
        EXPECT_EQ(p.noWinners, c.noWinners) << c.what;
        // Pool figures listed for a race without winners are not compared; only the flag matters
        // there.
        if (!c.noWinners) {
            EXPECT_EQ((std::array<float, 3>{p.winPool, p.placePool, p.showPool}), c.pools) << c.what;
        }
    }
}

TEST(Payoffs, TwoFinishersOfOnePoolShareThePlacePoolWhole)
{
    SmallRace r({{4, "2"}, {9, "2"}});
    r.bet(1, 4, Place, 10);
    r.bet(2, 1, Place, 10);
    r.bet(3, 4, Win, 5);
    r.bet(4, 9, Show, 5);
    const PayoffResult p = r.settle(9, 4, 1);
    // Post 4 shares a pool with post 9, so bettor 1's single 10 counts under both first and
    // second. Each half of the 20 place pool pays 10 / 10 = 1, and the two rates together return
    // the full 20.
    const WinningStakesRow& row = p.winningStakes(1);
    EXPECT_EQ(row.stake[PlaceOnFirst], 10);
    EXPECT_EQ(row.stake[PlaceOnSecond], 10);
    EXPECT_FLOAT_EQ(10 * (p.rates[1] + p.rates[3]), 20);
}

TEST(Payoffs, BadInputIsReported)
{
    SmallRace r;
    r.bet(1, 1, Win, 10);
    const auto failure = [&](int first, const char* house, std::vector<BetRecord> extra = {}) {
        SmallRace copy = r;
        // Pushed straight into the records, bypassing bet(), so the totals stay as they were and a
        // post such as 22 is first met while settling.
        for (const BetRecord& b : extra) copy.bets.push_back(b);
        try {
            copy.settle(first, 2, 3, house);
        } catch (const FileError& e) {
            return e.code;
        }
        return 0;
    };
    EXPECT_EQ(failure(1, ""), errc::TypeMismatch);
    EXPECT_EQ(failure(1, "ten"), errc::TypeMismatch);
    EXPECT_EQ(failure(1, "0", {{1, 22, 1, 5}}), errc::IndexOutOfRange);
    // Post 1 finishes first, so this record needs a winner's row, and bettor 201 is refused for
    // lack of one.
    EXPECT_EQ(failure(1, "0", {{201, 1, 1, 5}}), errc::IndexOutOfRange);
    EXPECT_EQ(failure(1, "0", {{201, 7, 1, 5}}), 0); // a losing record needs no row
    EXPECT_FALSE(finishersEntered({0, 2, 3, "0"}));
    // One post may fill all three places and still count as entered.
    EXPECT_TRUE(finishersEntered({21, 21, 21, "0"}));
}

// Rates that only a damaged Bets file gives (a stake near zero after minus
// bets) still pay a finite amount at the limit of the money formats.
TEST(Payoffs, AbsurdRatesDoNotOverflowTheWinnersTotals)
{
    WinningStakesRow row;
    row.bettor = 1;
    row.stake.fill(3e38f);
    std::array<float, StakeColumns> rates{};
    rates.fill(3e38f);
    const WinnerPayment pay = payWinner(row, rates);
    // Three amounts held at 9.2e14 add up to 2.76e15, so the subtotal may pass the limit that the
    // final amount must keep.
    EXPECT_GT(pay.firstTotal, 2e15f);
    EXPECT_FLOAT_EQ(pay.amountToPay, 9.2e14f); // the whole ten-thousandths' limit
}

// Over many random races: with every pool won, the winners are paid all the
// money bet less the house amount, within a few cents.
TEST(Payoffs, PaidOutEqualsMoneyBetLessTheHouse)
{
    // The fixed seed repeats the same races on each run, so a failing race number can be
    // reproduced.
    std::mt19937 random(20261215);
    int settled = 0;
    for (int n = 0; n < 400; ++n) {
        SmallRace r;
        const int horses = 2 + static_cast<int>(random() % 20);
        for (int h = 1; h <= horses; ++h)
            r.state.horseTable(h).pool = std::to_string(random() % 4 == 0 ? 1 + random() % 3 : 0);
        for (int b = 0; b < 80; ++b) {
            const int bettor = 1 + static_cast<int>(random() % 200);
            const int post = 1 + static_cast<int>(random() % horses);
            const int code = 1 + static_cast<int>(random() % 3);
            // Quarter steps are exact in binary, so a cancelling bet brings a total back to
            // exactly zero.
            const double amount = 0.25 * static_cast<double>(1 + random() % 200);
            r.bet(bettor, post, code, amount);
            if (random() % 10 == 0) r.bet(bettor, post, code, -amount);
        }
        const int first = 1 + static_cast<int>(random() % horses);
        // Now and then the same post is deliberately given both first and second place.
        const int second = random() % 8 == 0 ? first : 1 + static_cast<int>(random() % horses);
        const int third = 1 + static_cast<int>(random() % horses);
        const double house = (n % 2) ? 10 : 0;
        const PayoffResult p = r.settle(first, second, third, house ? "10" : "0");
        if (p.noWinners || p.winStakeTotal <= 0 || p.placeStakeTotal <= 0 || p.showStakeTotal <= 0) continue;
        double paid = 0;
        for (const WinningStakesRow& row : p.winningStakes)
            if (isWinningBettor(row)) paid += payWinner(row, p.rates).amountToPay;
        const double bet = r.state.horseTotals(RaceTotalRow).total;
        EXPECT_NEAR(paid, bet - p.houseAmount, 0.05) << "race " << n;
        ++settled;
    }
    // Guards against the skip above passing over so many races that the test proves little.
    EXPECT_GT(settled, 50);
}

TEST(HousePercent, TypedAsTheOperatorWouldOrRefused)
{
    // Outer spaces and one trailing percent sign are dropped, so " 12.5 % " gives "12.5". A second
    // sign, a space inside the number, or a value below 0 or above 100 is refused.
    const struct {
        const char* typed;
        const char* number; // nullptr: refused
    } cases[] = {{"10", "10"},    {"10%", "10"},    {" 12.5 % ", "12.5"}, {"", "0"},
                 {"%", "0"},      {"0", "0"},       {"100", "100"},       {"ten", nullptr},
                 {"-5", nullptr}, {"101", nullptr}, {"10%%", nullptr},    {"1 0", nullptr}};
    for (const auto& c : cases) {
        const std::optional<std::string> got = typedHousePercent(c.typed);
        if (c.number) {
            // Must stop the test here, because the next check reads the value and an empty
            // optional has none.
            ASSERT_TRUE(got) << c.typed;
            EXPECT_EQ(*got, c.number) << c.typed;
        } else {
            EXPECT_FALSE(got) << c.typed << " gave " << got.value_or("");
        }
    }
}
