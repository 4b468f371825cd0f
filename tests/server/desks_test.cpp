// Desks of one shared night interleaved through their own operations (the
// step hook stops one desk's operation part-way while another acts): what
// the night holds afterwards is what one desk alone could have made of it,
// every desk reads it alike, and nobody is paid twice. Run against a real
// server by tests/server/with-server; skipped without one.

#include "deskfixture.h"
#include "emptyserver.h"

#include "night/raceidentity.h"
#include "printing/receiptserial.h"
#include "stores/files/nightfile.h"
#include "stores/files/settlementfiles.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace stridemark {
namespace {

using servertest::Desk;
using servertest::server;

const PayoffInput Result{3, 4, 5, "10"};

class InterleavedDesks : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server()) GTEST_SKIP() << "no test server (run through tests/server/with-server)";
        ASSERT_EQ(emptyServer(), "");
    }
    // SMITH-JOHN backs the winner at desk a, JONES-MARY the second at desk
    // b; the off, and the result official at both desks' pay screens.
    static void officialRace(Desk& a, Desk& b)
    {
        ASSERT_TRUE(a.turn("SMITH-JOHN", {{3, Win, 10}}));
        ASSERT_TRUE(b.turn("JONES-MARY", {{4, Win, 10}}));
        ASSERT_EQ(a.race->gate().closeBetting(), "");
        for (Desk* d : {&a, &b}) {
            d->race->followOtherDesks();
            d->race->openForBetting();
            d->race->settlement().settle(Result);
        }
    }
    // Every desk, brought up to date, prints the same night report, and
    // every race of it adds up.
    static void expectOneNight(const std::vector<Desk*>& desks, const std::string& where)
    {
        std::optional<Document> first;
        for (Desk* d : desks) {
            d->race->followOtherDesks();
            const Document report = d->race->night().nightReport();
            if (!first)
                first = report;
            else
                EXPECT_EQ(report, *first) << where;
            for (const RecordedRace& r : d->race->night().recordedRaces())
                EXPECT_TRUE(r.book().addsUp()) << where << ": " << r.book().discrepancy();
            EXPECT_TRUE(d->race->night().currentBook().addsUp()) << where;
        }
    }
    static int timesPaid(Desk& d, const RaceIdentity& race, int bettor)
    {
        int paid = 0;
        for (const RecordedRace& r : d.race->night().recordedRaces())
            if (r.race == race)
                for (const Payment& p : r.book().payments) paid += p.bettor == bettor;
        for (const Payment& p : d.race->store().readPayments().payments)
            paid += p.race == race && p.bettor == bettor;
        return paid;
    }
};

TEST_F(InterleavedDesks, APaymentRacingNextRaceAtAnyOfItsStepsIsPaidOnceAndEveryDeskReportsAlike)
{
    std::vector<std::string> steps;
    {
        Desk a, b;
        officialRace(a, b);
        a.race->setStepHook([&](const std::string& step) {
            if (std::find(steps.begin(), steps.end(), step) == steps.end()) steps.push_back(step);
        });
        a.race->night().commitNextRace();
    }
    ASSERT_GE(steps.size(), 4u);
    for (const std::string& step : steps) {
        ASSERT_EQ(emptyServer(), "");
        Desk a, b, c;
        officialRace(a, b);
        const RaceIdentity race1 = a.race->gate().inProgress().race;
        std::thread payer;
        std::atomic<bool> answered = false;
        WinnerPaid paid;
        a.race->setStepHook([&](const std::string& at) {
            if (at != step || payer.joinable()) return;
            // Desk b pays the winner while desk a's Next Race stands at this
            // step; what a's transaction holds may keep b waiting until it ends.
            payer = std::thread([&] {
                paid = b.race->settlement().payWinner("SMITH-JOHN");
                answered = true;
            });
            for (int i = 0; i < 30 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        a.race->night().commitNextRace();
        a.race->setStepHook(nullptr);
        payer.join();
        EXPECT_EQ(a.race->gate().raceNumber(), 2) << step;
        // Paid at b, or refused there and owed in race 1's record: a third
        // desk sees the same, and pays only what is still owed.
        c.race->followOtherDesks();
        const std::vector<LateRace> late = c.race->settlement().racesOwingWinners();
        if (paid.payment) {
            EXPECT_TRUE(late.empty()) << step << ": the winner paid at b is listed as owed";
            EXPECT_FALSE(c.race->settlement().payLateWinner(race1, "SMITH-JOHN").payment) << step;
        } else {
            EXPECT_NE(paid.refusal, "") << step;
            ASSERT_EQ(late.size(), 1u) << step;
            EXPECT_TRUE(c.race->settlement().payLateWinner(race1, "SMITH-JOHN").payment) << step;
        }
        EXPECT_EQ(timesPaid(c, race1, 1), 1) << step;
        expectOneNight({&a, &b, &c}, "payment at step " + step);
    }
}

TEST_F(InterleavedDesks, ALateWinnerPaidAtTwoDesksAtOnceIsPaidOnceAlsoAfterARestart)
{
    Desk a, b;
    officialRace(a, b);
    const RaceIdentity race1 = a.race->gate().inProgress().race;
    a.race->night().commitNextRace();
    b.race->followOtherDesks();
    for (Desk* d : {&a, &b}) ASSERT_EQ(d->race->settlement().racesOwingWinners().size(), 1u);
    std::barrier start(2);
    std::atomic<int> paid = 0;
    auto pay = [&](Desk& d) {
        start.arrive_and_wait();
        if (d.race->settlement().payLateWinner(race1, "SMITH-JOHN").payment) ++paid;
    };
    std::thread ta(pay, std::ref(a));
    std::thread tb(pay, std::ref(b));
    ta.join();
    tb.join();
    EXPECT_EQ(paid, 1);
    a.start();
    EXPECT_TRUE(a.race->settlement().racesOwingWinners().empty());
    EXPECT_FALSE(a.race->settlement().payLateWinner(race1, "SMITH-JOHN").payment);
    Desk c;
    EXPECT_EQ(timesPaid(c, race1, 1), 1);
    expectOneNight({&a, &b, &c}, "late winner");
    // Exported, the race's record carries the payment made at a desk.
    TempFolder exported;
    c.race->exportNight(exported.path());
    Race single(exported.path(), [](double v) { return formatMoney(v, DollarsGrouped); });
    ASSERT_TRUE(single.readInit());
    single.recovery().recover();
    ASSERT_EQ(single.night().recordedRaces().size(), 1u);
    EXPECT_EQ(single.night().recordedRaces()[0].book().owed, 0);
    EXPECT_EQ(single.night().recordedRaces()[0].book().payments.size(), 1u);
}

TEST_F(InterleavedDesks, AWinnerIsNeverPaidOnAResultChangedAtAnotherDesk)
{
    Desk a, b;
    officialRace(a, b);
    // Desk b calculates again with other finishers before anyone is paid;
    // desk a's pay screen still shows the payoff of the first result.
    b.race->settlement().settle({4, 3, 5, "10"});
    const WinnerPaid paid = a.race->settlement().payWinner("SMITH-JOHN");
    EXPECT_FALSE(paid.payment);
    EXPECT_TRUE(paid.resultChanged);
    EXPECT_NE(paid.refusal.find("was changed at another desk"), std::string::npos) << paid.refusal;
    // Desk a's pay screen now shows the result official at the server.
    EXPECT_EQ(a.race->settlement().finishers(), (std::array<int, 3>{4, 3, 5}));
    EXPECT_TRUE(a.race->settlement().payWinner("JONES-MARY").payment);
    EXPECT_TRUE(a.race->store().readPayments().payments.size() == 1);
    expectOneNight({&a, &b}, "result changed");
}

// The winner's receipt scanned at two desks at once: the second desk pays
// while the first stands between its scan and its payment; the first is
// refused, the winner is paid once, and both desks' scans say paid.
TEST_F(InterleavedDesks, OneReceiptScannedAtTwoDesksAtOnceIsPaidOnce)
{
    Desk a, b;
    officialRace(a, b);
    std::string serial;
    const ReceiptBookRead book = b.race->store().readReceipts();
    for (const KeptReceipt& r : book.receipts)
        if (r.name == "SMITH-JOHN") serial = serialText({*book.night, r.race.number, r.number});
    ASSERT_NE(serial, "") << "desk a's receipt is not on the server";
    const ScannedReceipt atA = a.race->receipts().scan(serial);
    const ScannedReceipt atB = b.race->receipts().scan(serial);
    ASSERT_EQ(atA.outcome, ScannedReceipt::Outcome::Due) << atA.text;
    ASSERT_EQ(atB.outcome, ScannedReceipt::Outcome::Due) << atB.text;
    bool paidAtB = false;
    a.race->setStepHook([&](const std::string& step) {
        if (step != "paying intent" || paidAtB) return;
        paidAtB = true;
        const WinnerPaid paid = b.race->receipts().pay(atB);
        EXPECT_TRUE(paid.payment) << paid.refusal;
    });
    WinnerPaid atAPaid;
    try {
        atAPaid = a.race->receipts().pay(atA);
    } catch (const FileError&) {
        // Refused by the server: the same as a refusal here.
    }
    a.race->setStepHook(nullptr);
    EXPECT_TRUE(paidAtB);
    EXPECT_FALSE(atAPaid.payment) << "paid at both desks";
    const RaceIdentity race = a.race->gate().inProgress().race;
    EXPECT_EQ(timesPaid(a, race, 1), 1);
    for (Desk* d : {&a, &b}) EXPECT_EQ(d->race->receipts().scan(serial).outcome, ScannedReceipt::Outcome::Paid);
    expectOneNight({&a, &b}, "one receipt scanned at two desks");
}

TEST_F(InterleavedDesks, ReopenBettingNeverUndoesAResultMadeOfficialMeanwhile)
{
    Desk a, b;
    ASSERT_TRUE(a.turn("SMITH-JOHN", {{3, Win, 10}}));
    ASSERT_EQ(a.race->gate().closeBetting(), "");
    // Desk a has read the off and is about to reopen when desk b's CALCULATE
    // PAYOFF makes the result official.
    bool calculated = false;
    a.race->setStepHook([&](const std::string& step) {
        if (step != "Night" || calculated) return;
        calculated = true;
        b.race->followOtherDesks();
        b.race->openForBetting();
        b.race->settlement().settle(Result);
    });
    const std::string refused = a.race->gate().reopenBetting();
    a.race->setStepHook(nullptr);
    EXPECT_TRUE(calculated);
    EXPECT_NE(refused.find("official"), std::string::npos) << refused;
    EXPECT_EQ(b.race->gate().phase(), Phase::Official);
    a.race->openForBetting();
    ASSERT_EQ(a.race->desk().startTurn("JONES-MARY"), "");
    EXPECT_NE(a.race->desk().placeBet(3, Win, 50).outcome, PlacedBet::Outcome::Placed);
}

TEST_F(InterleavedDesks, ADeskBehindANextRaceIsRefusedItsBetThenCatchesUp)
{
    Desk a, b;
    officialRace(a, b);
    b.race->openForBetting(); // b's screen shows race 1
    a.race->night().commitNextRace();
    ASSERT_EQ(b.race->desk().startTurn("JONES-MARY"), "");
    const PlacedBet late = b.race->desk().placeBet(6, Win, 5);
    EXPECT_EQ(late.outcome, PlacedBet::Outcome::Refused);
    EXPECT_TRUE(late.behind);
    EXPECT_NE(late.refusal.find("Race 1 has been recorded at another desk: the screens now show race 2"),
              std::string::npos)
        << late.refusal;
    EXPECT_TRUE(b.race->store().readBets().records.empty()) << "the bet went into race 2";
    // Brought up to date, the desk sells on race 2.
    b.race->followOtherDesks();
    EXPECT_TRUE(b.turn("JONES-MARY", {{6, Win, 5}}));
    EXPECT_EQ(a.race->store().readBets().records.size(), 1u);
}

TEST_F(InterleavedDesks, ClearRefundAllAtADeskThatHasNotFollowedRefundsEveryBet)
{
    Desk a, b; // b started before any bet and has followed nothing since
    ASSERT_TRUE(a.turn("SMITH-JOHN", {{3, Win, 10}}));
    ASSERT_TRUE(a.turn("JONES-MARY", {{4, Place, 7}}));
    const ClearAllPlan plan = b.race->night().planClearAll();
    EXPECT_EQ(plan.refusal, "");
    EXPECT_FALSE(plan.alreadyCleared);
    const std::string list = [&] {
        std::string all;
        for (const std::string& line : plan.document) all += line + "\n";
        return all;
    }();
    EXPECT_NE(list.find("17.00"), std::string::npos) << list;
    // A bet sold after the list was made: the list would be short, so nothing is refunded.
    ASSERT_TRUE(a.turn("SMITH-JOHN", {{5, Show, 2}}));
    EXPECT_THROW(b.race->night().commitClearAll(), RaceOvertaken);
    const ClearAllPlan again = b.race->night().planClearAll();
    b.race->night().commitClearAll();
    Desk c;
    ASSERT_EQ(c.race->night().recordedRaces().size(), 1u);
    const RaceBook book = c.race->night().recordedRaces()[0].book();
    EXPECT_TRUE(book.calledOff);
    EXPECT_EQ(book.refunded, 1900);
    expectOneNight({&a, &b, &c}, "called off");
}

TEST_F(InterleavedDesks, TwoDesksSellingNeverTakeARacePastItsBetRecords)
{
    Desk a, b;
    ASSERT_EQ(a.race->desk().startTurn("SMITH-JOHN"), "");
    ASSERT_EQ(b.race->desk().startTurn("JONES-MARY"), "");
    int placed = 0, full = 0;
    for (int i = 0; full < 2 && i < 2 * MaxBets; ++i) {
        Desk& d = i % 2 ? a : b;
        const PlacedBet bet = d.race->desk().placeBet(1 + i % 21, Win, 1);
        if (bet.outcome == PlacedBet::Outcome::Placed) ++placed;
        if (bet.outcome == PlacedBet::Outcome::RaceFull) ++full;
    }
    EXPECT_EQ(placed, MaxBets);
    a.race->desk().payTurn();
    b.race->desk().payTurn();
    EXPECT_EQ(a.race->store().readBets().records.size(), static_cast<std::size_t>(MaxBets));
    // The race can be settled and paid: every desk's ledger holds it whole.
    ASSERT_EQ(a.race->gate().closeBetting(), "");
    for (Desk* d : {&a, &b}) {
        d->race->openForBetting();
        EXPECT_NO_THROW(d->race->settlement().settle(Result));
    }
    EXPECT_TRUE(a.race->settlement().payWinner("JONES-MARY").payment);
}

TEST_F(InterleavedDesks, ACardScreenOpenedBeforeAScratchCannotBringTheHorseBack)
{
    Desk a, b;
    ASSERT_TRUE(a.turn("JONES-MARY", {{4, Win, 5}}));
    a.race->card().openCard();
    b.race->followOtherDesks();
    b.race->card().openCard();
    std::vector<HorseRow> onScreen;
    for (int p = 1; p <= PostCount; ++p) onScreen.push_back(b.race->state().horseTable(p));
    const RefundPlan plan = b.race->card().planScratch(onScreen, 4);
    ASSERT_EQ(plan.refusal, "");
    EXPECT_FALSE(b.race->card().commitScratch(plan).failure);
    // Desk a's card screen still shows horse 4; saving it is refused.
    std::vector<HorseRow> stale;
    for (int p = 1; p <= PostCount; ++p) stale.push_back(a.race->state().horseTable(p));
    stale[0].name = "RENAMED";
    EXPECT_THROW(a.race->card().updateCard(stale), RaceOvertaken);
    Desk c;
    EXPECT_EQ(c.race->state().horseTable(4).name, "");
    EXPECT_EQ(c.race->state().horseTable(1).name, "HORSE 1");
    EXPECT_EQ(c.race->state().horseTotals(RaceTotalRow).total, 0); // the bet on 4 refunded
}

TEST_F(InterleavedDesks, TwoCardSavesFromScreensOpenedTogetherLoseNoEdit)
{
    Desk a, b;
    a.race->card().openCard();
    b.race->card().openCard();
    auto edited = [](Desk& d, int post, const std::string& name) {
        std::vector<HorseRow> card;
        for (int p = 1; p <= PostCount; ++p) card.push_back(d.race->state().horseTable(p));
        card[static_cast<std::size_t>(post - 1)].name = name;
        return card;
    };
    EXPECT_EQ(a.race->card().updateCard(edited(a, 1, "ALPHA")).badPool, 0);
    EXPECT_THROW(b.race->card().updateCard(edited(b, 2, "BRAVO")), RaceOvertaken);
    // Shown the card again, the second operator makes the edit again.
    b.race->followOtherDesks();
    b.race->card().openCard();
    EXPECT_EQ(b.race->card().updateCard(edited(b, 2, "BRAVO")).badPool, 0);
    Desk c;
    EXPECT_EQ(c.race->state().horseTable(1).name, "ALPHA");
    EXPECT_EQ(c.race->state().horseTable(2).name, "BRAVO");
}

TEST_F(InterleavedDesks, ADeskFolderOfAnotherNightNeverFeedsTheServer)
{
    struct Case {
        const char* what;
        const char* mark; // the night the folder says it holds; null: none
    };
    const Case cases[] = {{"last week's shared night", "last-week"}, {"a folder from before desks marked it", nullptr}};
    for (const Case& c : cases) {
        ASSERT_EQ(emptyServer(), "");
        Desk d([&](TempFolder& f) {
            if (c.mark) f.write("Shared night", c.mark);
            f.write("Night", formatRecord(nightFields({{3, "old-race-3"}, Phase::Official})));
            f.write("Results", formatRecord(resultsFields({3, "old-race-3"}, Result)));
        });
        EXPECT_EQ(d.race->gate().raceNumber(), 1) << c.what;
        EXPECT_EQ(d.race->gate().phase(), Phase::Betting) << c.what;
        EXPECT_TRUE(d.race->settlement().racesOwingWinners().empty()) << c.what;
        EXPECT_NE(std::find_if(d.told.begin(), d.told.end(),
                               [](const std::string& t) { return t.find("another night") != std::string::npos; }),
                  d.told.end())
            << c.what;
        EXPECT_TRUE(d.folder.exists("Kept from another night/Night")) << c.what;
        // Started again, the folder is this night's.
        d.start();
        EXPECT_TRUE(d.told.empty()) << c.what;
        EXPECT_EQ(d.race->gate().raceNumber(), 1) << c.what;
    }
}

// ---- No desk decides money from its folder ----

std::vector<HorseRow> cardOf(Desk& d)
{
    std::vector<HorseRow> rows;
    for (int p = 1; p <= PostCount; ++p) rows.push_back(d.race->state().horseTable(p));
    return rows;
}

// Desk b has not followed desk a's scratch (its screen still shows the
// horse): its bet on the scratched horse is refused by the server, and once
// it has caught up its bets on horses that run are taken.
TEST_F(InterleavedDesks, ABetSentAfterAnotherDesksScratchIsRefused)
{
    Desk a, b;
    ASSERT_TRUE(a.turn("SMITH-JOHN", {{4, Win, 5}}));
    b.race->openForBetting();
    ASSERT_EQ(b.race->desk().startTurn("JONES-MARY"), "");
    a.race->card().openCard();
    const RefundPlan plan = a.race->card().planScratch(cardOf(a), 4);
    ASSERT_EQ(plan.refusal, "");
    ASSERT_FALSE(a.race->card().commitScratch(plan).failure);
    const PlacedBet stale = b.race->desk().placeBet(4, Win, 20);
    EXPECT_EQ(stale.outcome, PlacedBet::Outcome::Refused);
    EXPECT_TRUE(stale.behind);
    EXPECT_NE(stale.refusal.find("card of race 1 was changed at another desk"), std::string::npos) << stale.refusal;
    b.race->followOtherDesks();
    EXPECT_EQ(b.race->desk().placeBet(4, Win, 20).outcome, PlacedBet::Outcome::Refused);
    EXPECT_EQ(b.race->desk().placeBet(5, Win, 20).outcome, PlacedBet::Outcome::Placed);
    b.race->desk().payTurn();
    Desk c;
    long long onFour = 0;
    for (const BetRecord& bet : c.race->store().readBets().records)
        if (bet.post == 4) onFour += toCents(bet.amount);
    EXPECT_EQ(onFour, 0) << "a bet on the scratched horse stands";
    expectOneNight({&a, &b, &c}, "scratch");
}

// Desk a is still on race 1's pay screen when desk b calculates race 1 and
// moves the night on: a's CALCULATE is for race 1, and never makes race 2
// official on race 1's finishers.
TEST_F(InterleavedDesks, ACalculateForARaceTheNightHasLeftIsRefused)
{
    Desk a, b;
    ASSERT_TRUE(a.turn("SMITH-JOHN", {{3, Win, 10}}));
    ASSERT_EQ(a.race->gate().closeBetting(), "");
    a.race->openForBetting();
    const RaceIdentity shown = a.race->shownRace();
    b.race->followOtherDesks();
    b.race->openForBetting();
    b.race->settlement().settle(Result, b.race->shownRace());
    b.race->night().commitNextRace();
    EXPECT_THROW(a.race->settlement().settle(Result, shown), RaceOvertaken);
    // Nor does the server keep a result for a race other than the one in progress.
    EXPECT_THROW(a.race->store().keepResult(shown, Result), RaceOvertaken);
    Desk c;
    EXPECT_EQ(c.race->gate().raceNumber(), 2);
    EXPECT_EQ(c.race->gate().phase(), Phase::Betting);
    ASSERT_TRUE(c.turn("JONES-MARY", {{4, Win, 5}}));
}

// Clear/Refund All at desk a while desk b acts: b's payment or bet, sent
// while a's call-off stands between its checks and its end, waits for it
// and is refused; the refund list holds every bet, nobody is paid.
TEST_F(InterleavedDesks, NothingSlipsIntoARaceBeingCalledOff)
{
    const struct {
        const char* what;
        bool official; // the race's result is official, so b pays a winner; else b sells a bet
    } cases[] = {{"a payment", true}, {"a bet", false}};
    for (const auto& c : cases) {
        ASSERT_EQ(emptyServer(), "");
        Desk a, b;
        if (c.official) {
            officialRace(a, b);
        } else {
            ASSERT_TRUE(a.turn("SMITH-JOHN", {{3, Win, 10}}));
            b.race->openForBetting();
            ASSERT_EQ(b.race->desk().startTurn("JONES-MARY"), "");
        }
        const ClearAllPlan plan = a.race->night().planClearAll();
        ASSERT_EQ(plan.refusal, "") << c.what;
        std::thread other;
        std::atomic<bool> answered = false;
        bool moved = false;
        a.race->setStepHook([&](const std::string& step) {
            if (step != "intent" || other.joinable()) return;
            other = std::thread([&] {
                if (c.official)
                    moved = b.race->settlement().payWinner("SMITH-JOHN").payment.has_value();
                else
                    moved = b.race->desk().placeBet(5, Win, 20).outcome == PlacedBet::Outcome::Placed;
                answered = true;
            });
            for (int i = 0; i < 30 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        a.race->night().commitClearAll();
        a.race->setStepHook(nullptr);
        other.join();
        EXPECT_FALSE(moved) << c.what << " went through while the race was called off";
        Desk d;
        ASSERT_EQ(d.race->night().recordedRaces().size(), 1u) << c.what;
        const RaceBook book = d.race->night().recordedRaces()[0].book();
        EXPECT_TRUE(book.calledOff) << c.what;
        EXPECT_EQ(book.refunded, book.bet) << c.what;
        EXPECT_EQ(d.race->store().valuesOfRace(book.race)->payments.size(), 0u) << c.what;
        long long listed = 0;
        for (const BetRecord& bet : d.race->store().readBetsOf(book.race).records)
            if (bet.amount > 0) listed += toCents(bet.amount);
        EXPECT_EQ(listed, book.bet) << c.what;
    }
}

// Race 1's folder of the record as the files keep it (exported from the
// server by from), planted in to's folder as a copy an earlier version kept
// there; its name in to's folder, ending in '/'.
std::string plantRecordCopy(const Desk& from, const Desk& to)
{
    TempFolder out;
    from.race->exportNight(out.path());
    for (const auto& entry : std::filesystem::directory_iterator(out.path()))
        if (entry.is_directory() && entry.path().filename().string().rfind("Race 01", 0) == 0) {
            const std::string name = entry.path().filename().string() + "/";
            std::filesystem::copy(entry.path(), to.folder.path() + name, std::filesystem::copy_options::recursive);
            return name;
        }
    ADD_FAILURE() << "no record folder of race 1 exported";
    return "Race 01/";
}

// Every copy of the night in a desk's folder edited by hand: the late
// winner is paid what the server's rows owe, a loser made a winner in the
// copy is paid nothing, and the desk's night report is every desk's.
TEST_F(InterleavedDesks, ADesksEditedCopyOfARaceNeverMovesMoney)
{
    Desk a, b;
    officialRace(a, b);
    const RaceIdentity race1 = a.race->gate().inProgress().race;
    a.race->night().commitNextRace();
    b.race->followOtherDesks();
    const std::vector<LateRace> owing = b.race->settlement().racesOwingWinners();
    ASSERT_EQ(owing.size(), 1u);
    const long long owed = owing[0].book.owed;
    // No desk's folder holds the record: a copy planted there (as an
    // earlier version kept one) is edited instead.
    EXPECT_EQ(owing[0].record.folder, "");
    const std::string record = b.folder.path() + plantRecordCopy(a, b);
    // SMITH-JOHN's $10 WIN made $20, and a result naming JONES-MARY's horse first.
    b.folder.write(record.substr(b.folder.path().size()) + "Bets", "1,3,1,20\r\n2,4,1,10\r\n");
    const std::string results = TempFolder::readPath(record + "Results");
    const std::string swapped = [&] {
        std::string text = results;
        const auto at = text.find(",3,4,5,");
        if (at != std::string::npos) text.replace(at, 7, ",4,3,5,");
        return text;
    }();
    ASSERT_NE(swapped, results);
    const WinnerPaid smith = b.race->settlement().payLateWinner(race1, "SMITH-JOHN");
    ASSERT_TRUE(smith.payment) << smith.refusal;
    EXPECT_EQ(toCents(smith.payment->amountToPay), owed);
    b.folder.write(record.substr(b.folder.path().size()) + "Results", swapped);
    EXPECT_FALSE(b.race->settlement().payLateWinner(race1, "JONES-MARY").payment);
    EXPECT_EQ(timesPaid(a, race1, 2), 0);
    expectOneNight({&a, &b}, "edited copies");
}

// A bet taken back in its turn is neither bet nor refunded on the server
// either: both stores keep one book.
TEST_F(InterleavedDesks, ATakeBackIsKeptAsSuchOnTheServer)
{
    Desk a;
    a.race->openForBetting();
    ASSERT_EQ(a.race->desk().startTurn("SMITH-JOHN"), "");
    ASSERT_EQ(a.race->desk().placeBet(3, Win, 50).outcome, PlacedBet::Outcome::Placed);
    ASSERT_EQ(a.race->desk().placeBet(3, Win, 5).outcome, PlacedBet::Outcome::Placed);
    ASSERT_TRUE(a.race->desk().clearPriorBet(1).takenBack);
    a.race->desk().payTurn();
    Desk b;
    const RaceBook book = b.race->night().currentBook();
    EXPECT_EQ(book.bet, 500);
    EXPECT_EQ(book.refunded, 0);
}

// A desk killed at any step of Next Race or Clear/Refund All, then started
// again: the race is in the night's record at every desk, with its money,
// and its winners are still owed where they were owed.
TEST_F(InterleavedDesks, ADeskKilledAtAnyStepOfATransitionLeavesNoRaceOutOfTheRecord)
{
    struct Killed {};
    for (const bool callOff : {false, true}) {
        for (int stop = 0;; ++stop) {
            ASSERT_EQ(emptyServer(), "");
            Desk a, b;
            officialRace(a, b);
            if (callOff) {
                ASSERT_EQ(a.race->night().planClearAll().refusal, "");
            }
            int step = 0;
            a.race->setStepHook([&](const std::string&) {
                if (step++ == stop) throw Killed{};
            });
            bool killed = false;
            try {
                if (callOff)
                    a.race->night().commitClearAll();
                else
                    a.race->night().commitNextRace();
            } catch (const Killed&) {
                killed = true;
            }
            a.race->setStepHook({});
            const std::string where = std::string(callOff ? "call-off" : "next race") + " killed at step " +
                                      std::to_string(stop);
            a.start();
            // Finished at the restart, or never begun: Next Race again finishes it.
            if (a.race->gate().raceNumber() == 1) {
                if (callOff) {
                    ASSERT_EQ(a.race->night().planClearAll().refusal, "") << where;
                    a.race->night().commitClearAll();
                } else {
                    a.race->night().commitNextRace();
                }
            }
            Desk c;
            ASSERT_EQ(c.race->gate().raceNumber(), 2) << where;
            const std::vector<RecordedRace> record = c.race->night().recordedRaces();
            ASSERT_EQ(record.size(), 1u) << where;
            const RaceBook book = record[0].book();
            EXPECT_EQ(book.bet, 2000) << where;
            EXPECT_EQ(book.calledOff, callOff) << where;
            if (!callOff) {
                EXPECT_EQ(c.race->settlement().racesOwingWinners().size(), 1u) << where;
            }
            expectOneNight({&a, &b, &c}, where);
            if (!killed) break;
        }
    }
}

// Use Backup Files on a shared night replaces nothing: a desk's old backup
// of the card (the scratched horse still in it) never becomes its card.
TEST_F(InterleavedDesks, UseBackupFilesOnASharedNightReplacesNothing)
{
    Desk a;
    ASSERT_TRUE(a.turn("SMITH-JOHN", {{4, Win, 5}}));
    a.race->card().openCard();
    const RefundPlan plan = a.race->card().planScratch(cardOf(a), 4);
    ASSERT_FALSE(a.race->card().commitScratch(plan).failure);
    a.folder.write("Horsesbackup", racetest::card());
    for (const Race::Backup which : {Race::Backup::Horses, Race::Backup::Bettors, Race::Backup::Bets})
        EXPECT_NE(a.race->restoreFromBackup(which).find("nothing was replaced"), std::string::npos);
    a.race->card().openCard();
    EXPECT_EQ(a.race->state().horseTable(4).name, "");
    a.race->openForBetting();
    ASSERT_EQ(a.race->desk().startTurn("JONES-MARY"), "");
    EXPECT_EQ(a.race->desk().placeBet(4, Win, 5).outcome, PlacedBet::Outcome::Refused);
}

// A desk whose screens still show the scratched horse (it has not read the
// card again) takes no bet on that horse: the server checks the post against
// the night's card.
TEST_F(InterleavedDesks, ADeskStillShowingAScratchedHorseTakesNoBetOnIt)
{
    Desk a, b;
    a.race->card().openCard();
    const RefundPlan plan = a.race->card().planScratch(cardOf(a), 4);
    ASSERT_EQ(plan.refusal, "");
    ASSERT_FALSE(a.race->card().commitScratch(plan).failure);
    ASSERT_EQ(b.race->state().horseTable(4).name, "HORSE 4") << "b has read the card again";
    ASSERT_EQ(b.race->desk().startTurn("JONES-MARY"), "");
    const PlacedBet placed = b.race->desk().placeBet(4, Win, 20);
    EXPECT_EQ(placed.outcome, PlacedBet::Outcome::Refused);
    EXPECT_NE(placed.refusal.find("The card of race 1 was changed at another desk"), std::string::npos)
        << placed.refusal;
    // Once it has read the card again, its own screens refuse the post too.
    b.race->followOtherDesks();
    EXPECT_EQ(b.race->state().horseTable(4).name, "");
    EXPECT_EQ(b.race->desk().placeBet(4, Win, 20).outcome, PlacedBet::Outcome::Refused);
    EXPECT_EQ(b.race->desk().placeBet(5, Win, 20).outcome, PlacedBet::Outcome::Placed);
    b.race->desk().payTurn();
    Desk c;
    for (const BetRecord& bet : c.race->store().readBets().records) EXPECT_NE(bet.post, 4);
}

// Every file of a desk's folder edited, torn or removed: the desk's night
// report is every desk's, and what it pays (or refuses) is what the
// server's rows owe, in the race in progress and in the record.
TEST_F(InterleavedDesks, NoFileOfADesksFolderChangesMoneyOrTheNightReport)
{
    const auto tear = [](std::string text) { return text.substr(0, text.size() / 2); };
    const struct {
        const char* what;
        const char* file; // in the folder; "record/" names a copy of race 1's record folder planted there
        std::function<std::string(const std::string&)> damage; // the new text; "-" removes the file
    } damages[] = {
        {"Bets edited", "Bets", [](const std::string&) { return "1,3,1,90\r\n2,4,1,10\r\n"; }},
        {"Bets torn", "Bets", tear},
        {"Bets removed", "Bets", [](const std::string&) { return "-"; }},
        {"Results edited", "Results", [](const std::string& t) {
             std::string x = t;
             const auto at = x.find(",3,4,5,");
             if (at != std::string::npos) x.replace(at, 7, ",4,3,5,");
             return x;
         }},
        {"Payments removed", "Payments", [](const std::string&) { return "-"; }},
        {"Horses coupled", "Horses", [](const std::string& t) {
             std::string x = t;
             const auto at = x.find("\"4\",\"0\"");
             if (at != std::string::npos) x.replace(at, 7, "\"4\",\"3\"");
             return x;
         }},
        {"record Bets edited", "record/Bets", [](const std::string&) { return "1,3,1,90\r\n2,4,1,10\r\n"; }},
        {"record Results edited", "record/Results", [](const std::string& t) {
             std::string x = t;
             const auto at = x.find(",3,4,5,");
             if (at != std::string::npos) x.replace(at, 7, ",4,3,5,");
             return x;
         }},
        {"record Payments removed", "record/Payments", [](const std::string&) { return "-"; }},
        {"record Horses torn", "record/Horses", tear},
    };
    for (const auto& d : damages) {
        ASSERT_EQ(emptyServer(), "");
        Desk a, b;
        // Race 1: SMITH-JOHN paid at a, BROWN-ANN... JONES-MARY lost; race 2 the same, nobody paid yet.
        officialRace(a, b);
        ASSERT_TRUE(a.race->settlement().payWinner("SMITH-JOHN").payment) << d.what;
        a.race->settlement().paymentShown();
        const RaceIdentity race1 = a.race->gate().inProgress().race;
        a.race->night().commitNextRace();
        b.race->followOtherDesks();
        officialRace(a, b);
        const std::string record = plantRecordCopy(a, b);
        std::string file = d.file;
        if (file.rfind("record/", 0) == 0) file = record + file.substr(7);
        // A card planted in the desk's folder is as little the night's as the rest.
        const std::string path = b.folder.path() + file;
        const std::string text = std::filesystem::exists(path) ? TempFolder::readPath(path) : std::string();
        const std::string damaged = d.damage(text);
        if (damaged == "-")
            std::filesystem::remove(path);
        else
            std::ofstream(path, std::ios::binary) << damaged;
        // What the server owes, from a desk whose folder is whole.
        const RaceBook owedNow = a.race->night().currentBook();
        ASSERT_EQ(owedNow.owedWinners.size(), 1u) << d.what;
        a.race->followOtherDesks();
        b.race->followOtherDesks();
        EXPECT_EQ(b.race->night().nightReport(), a.race->night().nightReport()) << d.what;
        // Paying at b: the amount the server owes, or nothing.
        b.race->openForBetting();
        try {
            b.race->settlement().settle(Result, b.race->shownRace());
        } catch (const FileError&) {
        }
        // Worked out from the server's card and bets: the amount owed, paid.
        const WinnerPaid paid = b.race->settlement().payWinner("SMITH-JOHN");
        ASSERT_TRUE(paid.payment) << d.what << ": " << paid.refusal;
        EXPECT_EQ(toCents(paid.payment->amountToPay), toCents(owedNow.owedWinners[0].amount)) << d.what;
        EXPECT_FALSE(b.race->settlement().payLateWinner(race1, "SMITH-JOHN").payment) << d.what << ": paid twice";
        EXPECT_FALSE(b.race->settlement().payLateWinner(race1, "JONES-MARY").payment) << d.what << ": a loser paid";
        expectOneNight({&a}, d.what);
    }
}

// A payment that is not the winner's share by the server's own rows (more,
// a cent short, or to a bettor who won nothing) is refused in its
// transaction, whatever the desk worked out: nothing is kept, and the book
// adds up; the share itself is taken.
TEST_F(InterleavedDesks, APaymentThatIsNotTheWinnersShareIsRefusedByTheServer)
{
    Desk a, b;
    officialRace(a, b);
    const RaceBook owing = a.race->night().currentBook();
    ASSERT_EQ(owing.owedWinners.size(), 1u);
    const double share = owing.owedWinners[0].amount; // SMITH-JOHN's
    const struct {
        const char* what;
        int bettor; // 1 SMITH-JOHN won; 2 JONES-MARY did not
        double amount;
        bool taken;
    } cases[] = {
        {"more than the share", 1, share + 9.95, false},
        {"a cent short", 1, share - 0.01, false},
        {"a bettor who won nothing", 2, 5, false},
        {"the winner's share", 1, share, true},
    };
    for (const auto& c : cases) {
        Payment payment{a.race->gate().inProgress().race, c.bettor, c.bettor == 1 ? "SMITH-JOHN" : "JONES-MARY",
                        c.amount, "2026-12-15 21:04"};
        if (c.taken)
            EXPECT_NO_THROW(b.race->store().appendPayment(payment, Result)) << c.what;
        else
            EXPECT_THROW(b.race->store().appendPayment(payment, Result), RaceOvertaken) << c.what;
        const RaceBook book = a.race->night().currentBook();
        EXPECT_EQ(book.paid, c.taken ? toCents(share) : 0) << c.what;
        EXPECT_TRUE(book.addsUp()) << c.what << ": " << book.discrepancy();
    }
}

// On a shared night a desk's folder holds none of the night: no card,
// roster or scratch, no race in progress, bets, result, payment or
// take-back, and no record; a scratch, a winner paid, a take-back, Next
// Race, the night report and a restart write none of it there. The
// screens' working copies of the card and the roster are in a folder of
// the program's own, readable by this user alone and gone when it ends.
// A desk stopped mid-turn leaves the turn on the server, not in its folder:
// its next start (or any desk's) says whom to pick, and the bets are
// collected wherever the bettor is picked, once.
TEST_F(InterleavedDesks, ATurnLeftUnpaidByAStoppedDeskIsToldAndCollectedElsewhere)
{
    Desk a;
    Desk b;
    ASSERT_EQ(a.race->desk().startTurn("JONES-MARY"), "");
    ASSERT_EQ(a.race->desk().placeBet(4, Win, 5).outcome, PlacedBet::Outcome::Placed);
    a.race.reset(); // stopped before the money was collected
    EXPECT_FALSE(a.folder.exists("Turn"));
    b.start();
    ASSERT_EQ(b.told.size(), 1u);
    EXPECT_NE(b.told[0].find("Pick JONES-MARY at Place a Bet"), std::string::npos) << b.told[0];
    ASSERT_EQ(b.race->desk().startTurn("JONES-MARY"), "");
    EXPECT_EQ(b.race->desk().turn().newTotal, 5);
    EXPECT_EQ(b.race->desk().payTurn().collect, 5);
    a.start();
    EXPECT_EQ(a.told, std::vector<std::string>{});
}

TEST_F(InterleavedDesks, ADesksFolderHoldsNoneOfTheNight)
{
    Desk a, b;
    a.race->card().openCard();
    ASSERT_FALSE(a.race->card().commitScratch(a.race->card().planScratch(cardOf(a), 9)).failure);
    b.race->followOtherDesks();
    a.race->openForBetting();
    ASSERT_EQ(a.race->desk().startTurn("SMITH-JOHN"), "");
    ASSERT_EQ(a.race->desk().placeBet(3, Win, 5).outcome, PlacedBet::Outcome::Placed);
    ASSERT_TRUE(a.race->desk().clearPriorBet(1).takenBack);
    a.race->desk().payTurn();
    officialRace(a, b);
    ASSERT_TRUE(b.race->settlement().payWinner("SMITH-JOHN").payment);
    b.race->settlement().paymentShown();
    for (Desk* d : {&a, &b}) d->race->night().nightReport();
    a.race->night().commitNextRace();
    b.start();
    for (Desk* d : {&a, &b}) {
        d->race->followOtherDesks();
        d->race->night().nightReport();
        for (const char* name : {"Night", "Nightbackup", "Results", "Resultsbackup", "Payments", "Paymentsbackup",
                                 "Takebacks", "Horses", "Horsesbackup", "Bettors", "Bettorsbackup", "Scratched",
                                 "Bets", "Betsbackup"})
            EXPECT_FALSE(d->folder.exists(name)) << name;
        // The card from the server's rows, the scratch at the other desk with it.
        d->race->card().load(FileOp::CardRead);
        EXPECT_EQ(d->race->state().horseTable(8).name, "HORSE 8");
        EXPECT_EQ(d->race->state().horseTable(9).name, "");
        for (const auto& entry : std::filesystem::directory_iterator(d->folder.path()))
            EXPECT_NE(entry.path().filename().string().rfind("Race ", 0), 0u) << entry.path();
    }
}

// The night report says what the desks did, by the login each sold with,
// counted by the server from its own rows: receipts and the money they
// collected, winners paid.
TEST_F(InterleavedDesks, TheNightReportSaysWhatEachDeskDid)
{
    Desk a, b;
    officialRace(a, b);
    ASSERT_TRUE(b.race->settlement().payWinner("SMITH-JOHN").payment);
    b.race->settlement().paymentShown();
    const auto byDesk = [](const Document& report) {
        const auto at = std::find(report.begin(), report.end(), "BY DESK");
        return at == report.end() ? Document{} : Document(at + 1, report.end());
    };
    const Document desks = byDesk(a.race->night().nightReport());
    ASSERT_EQ(desks.size(), 2u) << "no BY DESK section, or more than one desk:\n" << ::testing::PrintToString(desks);
    EXPECT_EQ(desks[1], zoneLine({"(shared)", "2", "$20.00", "$18.00", "", ""}));
    // The single desk's report has no such section.
    TempFolder files;
    auto single = std::make_unique<Race>(files.path(), [](double v) { return formatMoney(v, DollarsGrouped); });
    single->setDataDir(files.path());
    single->recovery().recover();
    EXPECT_TRUE(byDesk(single->night().nightReport()).empty());
}

// A desk with a login of its own is named by it: to the desk refused a
// bettor it serves, and on the night report's BY DESK lines.
TEST_F(InterleavedDesks, EachDeskIsNamedByItsOwnLogin)
{
    const char* bar = std::getenv("STRIDEMARK_TEST_SERVER_BAR");
    if (!bar) GTEST_SKIP() << "no desk with a login of its own on the test server";
    Desk shared;
    Desk own({}, bar);
    ASSERT_EQ(own.race->desk().startTurn("SMITH-JOHN"), "");
    const std::string refused = shared.race->desk().startTurn("SMITH-JOHN");
    EXPECT_NE(refused.find("SMITH-JOHN is being served at desk bar."), std::string::npos) << refused;
    ASSERT_EQ(own.race->desk().placeBet(3, Win, 10).outcome, PlacedBet::Outcome::Placed);
    own.race->desk().payTurn();
    ASSERT_TRUE(shared.turn("JONES-MARY", {{4, Win, 5}}));
    const Document report = shared.race->night().nightReport();
    const auto at = std::find(report.begin(), report.end(), "BY DESK");
    ASSERT_NE(at, report.end());
    EXPECT_EQ(Document(at + 2, report.end()), (Document{zoneLine({"(shared)", "1", "$5.00", "$0.00", "", ""}),
                                                        zoneLine({"bar", "1", "$10.00", "$0.00", "", ""})}));
}

// Each race keeps as its own rows the card and the roster it ran with, and
// the night's record is the races' rows, in no desk's folder.
TEST_F(InterleavedDesks, ARaceKeepsItsCardAndRosterOnItsOwnRow)
{
    Desk a, b;
    officialRace(a, b);
    const RaceIdentity race1 = a.race->gate().inProgress().race;
    const RaceBook before = a.race->night().currentBook();
    ASSERT_EQ(before.owedWinners.size(), 1u); // SMITH-JOHN, on post 3
    a.race->night().commitNextRace();
    // Race 2's card differs: post 3 scratched before any bet.
    a.race->card().openCard();
    ASSERT_FALSE(a.race->card().commitScratch(a.race->card().planScratch(cardOf(a), 3)).failure);
    // No desk's folder holds the night's record: it is the races' rows.
    for (const Desk* d : {&a, &b})
        for (const auto& entry : std::filesystem::directory_iterator(d->folder.path()))
            EXPECT_NE(entry.path().filename().string().rfind("Race ", 0), 0u) << entry.path();
    ASSERT_EQ(b.race->night().recordedRaces().size(), 1u);
    const std::optional<RaceValues> values = b.race->store().valuesOfRace(race1);
    ASSERT_TRUE(values.has_value());
    ASSERT_EQ(values->card.size(), static_cast<std::size_t>(PostCount));
    EXPECT_EQ(values->card[2].name, "HORSE 3"); // as race 1 ran, not as race 2's card stands
    const RaceBook book = bookOfValues(*values, race1, false, true);
    EXPECT_EQ(book.owed, before.owed);
    EXPECT_TRUE(book.addsUp()) << book.discrepancy();
}

} // namespace
// A desk's start reads the night at one moment: while its reads are held,
// another desk's change is not seen half-way, and the moment ends with the
// hold or with any change of this desk's own.
TEST_F(InterleavedDesks, HeldReadsAreOneMomentThatEndsWithTheHoldOrThisDesksChange)
{
    Desk a, b;
    NightStore& store = a.race->store();
    const auto phase = [&] { return store.readRaceInProgress()->phase; };
    store.holdReads(true);
    ASSERT_EQ(phase(), Phase::Betting);
    ASSERT_EQ(b.race->gate().closeBetting(), "");
    EXPECT_EQ(phase(), Phase::Betting) << "the held moment";
    store.holdReads(false);
    EXPECT_EQ(phase(), Phase::Closed);

    store.holdReads(true);
    ASSERT_EQ(phase(), Phase::Closed);
    a.race->followOtherDesks();
    ASSERT_EQ(a.race->gate().reopenBetting(), "");
    EXPECT_EQ(phase(), Phase::Betting) << "this desk's own change ended the moment";
    store.holdReads(false);
}

// Initialize Files at one desk clears the night's card and roster for every
// desk (the server's rows, not a copy of this desk's), and keeps them first
// in the desk's Kept folder as files.
TEST_F(InterleavedDesks, InitializeFilesClearsTheCardAndRosterOfEveryDesk)
{
    Desk a, b;
    NightRecord::FilesToClear clear;
    clear.horses = clear.bettors = true;
    ASSERT_EQ(a.race->night().initializeRefusal(clear), "");
    a.race->night().initializeFiles(clear);
    b.race->followOtherDesks();
    const FileRead<HorseRow> card = b.race->store().readCard(FileOp::HorsesRead);
    ASSERT_EQ(card.records.size(), static_cast<std::size_t>(PostCount));
    for (const HorseRow& h : card.records) EXPECT_EQ(h.name.find_first_not_of(' '), std::string::npos) << h.name;
    EXPECT_TRUE(b.race->store().readRoster(FileOp::BettorsRead, false).records.empty());
    b.race->openForBetting();
    EXPECT_EQ(b.race->state().horseTable(3).name.find_first_not_of(' '), std::string::npos);
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(a.folder.path()))
        if (entry.path().filename().string().rfind("Kept ", 0) == 0)
            kept = kept || TempFolder::readPath(entry.path().string() + "/Horses").find("HORSE 3") != std::string::npos;
    EXPECT_TRUE(kept) << "the card was not kept before it was cleared";
}

} // namespace stridemark
