// The money of a race shared by several desks in a PostgreSQL database: the
// same answers as the files for one desk, and what only a database shared by
// desks must keep (no sale after the off, one payment per winner, receipt
// numbers and turns that two desks never share, no acknowledged bet lost when
// the server is killed). Run against a real server by tests/server/with-server;
// skipped without one.

#include "../core/tempfolder.h"
#include "deskfixture.h"
#include "emptyserver.h"

#include "core/money.h"
#include "stores/files/filenightstore.h"
#include "stores/server/pgnightstore.h"
#include "desk/race.h"

#include "printing/receiptserial.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

namespace stridemark {
namespace {

using servertest::server;

// The night's tables gone: each test begins a night of its own.
void wipeServer()
{
    ASSERT_EQ(emptyServer(), "");
}

Payment paymentOf(const RaceIdentity& race, int bettor, const std::string& name, double amount, const std::string& when)
{
    Payment p;
    p.race = race;
    p.bettor = bettor;
    p.name = name;
    p.amount = amount;
    p.when = when;
    return p;
}

RaceInProgress raceOf(int number, const std::string& stamp, Phase phase = Phase::Betting)
{
    return {{number, stamp}, phase};
}

// What both stores must answer alike: the money of one race for one desk.
class EveryStore : public ::testing::TestWithParam<const char*> {
protected:
    TempFolder folder;
    std::unique_ptr<Race> race; // the files' store lives in a race's folder
    std::unique_ptr<PgNightStore> shared;

    void SetUp() override
    {
        if (std::string(GetParam()) == "files") {
            race = std::make_unique<Race>(folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); });
            race->setDataDir(folder.path());
            race->openForBetting();
            return;
        }
        if (!server()) GTEST_SKIP() << "no test server (run through tests/server/with-server)";
        wipeServer();
        shared = std::make_unique<PgNightStore>(server(), "desk-1");
    }
    NightStore& store() { return race ? race->store() : *shared; }
};

TEST_P(EveryStore, KeepsTheRaceItsBetsResultAndPaymentsAsWritten)
{
    EXPECT_FALSE(store().holdsSettlement());
    const RaceIdentity s3{3, "s3"};
    store().writeRaceInProgress(raceOf(3, "s3", Phase::Betting), std::nullopt);
    // Amounts that a careless conversion would round: cents, large.
    const std::vector<BetRecord> bets{{1, 4, 1, 2.0}, {2, 21, 2, 0.01}, {1, 4, 1, -2.0}, {3, 1, 3, 12345.67}};
    store().appendBets(s3, {bets[0], bets[1]});
    store().appendBets(s3, {bets[2]});
    store().appendBets(s3, {bets[3]});
    EXPECT_EQ(store().readBets().records, bets);
    EXPECT_EQ(store().readBetsOf(s3).records, bets);

    store().writeRaceInProgress(raceOf(3, "s3", Phase::Official), raceOf(3, "s3", Phase::Betting));
    ASSERT_TRUE(store().readRaceInProgress());
    EXPECT_EQ(store().readRaceInProgress()->phase, Phase::Official);
    EXPECT_EQ(store().readRaceInProgress()->race, (RaceIdentity{3, "s3"}));

    store().keepResult({3, "s3"}, {4, 21, 1, "10"});
    {
        const ResultsRead kept = store().readResult();
        ASSERT_TRUE(kept.result);
        EXPECT_EQ(kept.result->race, (RaceIdentity{3, "s3"}));
        EXPECT_EQ(kept.result->input.winPost, 4);
        EXPECT_EQ(kept.result->input.showPost, 1);
        EXPECT_EQ(kept.result->input.housePercent, "10");
    }
    // The operator's own text goes in as text, whatever it holds.
    Payment paid = paymentOf({3, "s3"}, 2, "O'BRIEN'); DROP TABLE bets;--", 12.34, "2026-12-15 21:04");
    EXPECT_FALSE(store().appendPayment(paid, {4, 21, 1, "10"}));
    // The time kept: the desk's clock on the files, the server's on the database.
    EXPECT_EQ(paid.when.size(), std::string("2026-12-15 21:04").size()) << paid.when;
    const PaymentsRead payments = store().readPayments();
    ASSERT_EQ(payments.payments.size(), 1u);
    EXPECT_EQ(payments.payments[0].name, paid.name);
    EXPECT_EQ(payments.payments[0].amount, 12.34);
    EXPECT_EQ(payments.payments[0].when, paid.when);
    EXPECT_EQ(payments.payments[0].race, paid.race);
    EXPECT_EQ(store().readBets().records.size(), bets.size());
    EXPECT_TRUE(store().holdsSettlement());

    store().removeSettlement();
    EXPECT_FALSE(store().holdsSettlement());
    EXPECT_FALSE(store().readResult().result);
    EXPECT_TRUE(store().readPayments().payments.empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, EveryStore, ::testing::Values("files", "server"),
                         [](const auto& info) { return std::string(info.param); });

// Several desks on one database.
class SharedNight : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server()) GTEST_SKIP() << "no test server (run through tests/server/with-server)";
        wipeServer();
        PgNightStore first(server(), "setup");
        first.writeRaceInProgress(raceOf(1, "race-1"), std::nullopt);
    }
    static std::unique_ptr<PgNightStore> desk(const std::string& name)
    {
        auto store = std::make_unique<PgNightStore>(server(), name);
        store->readRaceInProgress();
        return store;
    }
    static double total(const FileRead<BetRecord>& read)
    {
        double sum = 0;
        for (const BetRecord& b : read.records) sum += b.amount;
        return sum;
    }
};

TEST_F(SharedNight, NoDeskSellsAfterTheOffOrOnARaceTheNightHasLeft)
{
    auto a = desk("a");
    auto b = desk("b");
    const RaceIdentity race1{1, "race-1"}, race2{2, "race-2"};
    a->appendBets(race1, {{1, 1, 1, 5}});
    b->writeRaceInProgress(raceOf(1, "race-1", Phase::Closed), raceOf(1, "race-1"));
    try {
        a->appendBets(race1, {{1, 2, 1, 5}});
        FAIL() << "a bet was sold after another desk closed the betting";
    } catch (const RaceOvertaken& e) {
        EXPECT_EQ(e.code, errc::PermissionDenied);
        EXPECT_NE(e.description.find("Betting on race 1 is closed"), std::string::npos) << e.description;
    }
    // A refund (a minus bet) is still taken while the race is in progress.
    a->appendBets(race1, {{1, 1, 1, -5}});

    b->writeRaceInProgress(raceOf(2, "race-2"), raceOf(1, "race-1", Phase::Closed));
    // Reading the night does not make desk a's screen show race 2: a bet
    // made from a screen of race 1 stays a bet on race 1, refused.
    EXPECT_EQ(a->readRaceInProgress()->race, race2);
    try {
        a->appendBets(race1, {{1, 2, 1, 5}});
        FAIL() << "a bet was sold on a race the night had left";
    } catch (const RaceOvertaken& e) {
        EXPECT_NE(e.description.find("Race 1 has been recorded at another desk: the screens now show race 2"),
                  std::string::npos)
            << e.description;
    }
    // Nor can desk a, which had not seen race 2, move the night back or on,
    // or reopen the betting of a race another desk closed meanwhile.
    EXPECT_THROW(a->writeRaceInProgress(raceOf(2, "race-2-again"), raceOf(1, "race-1", Phase::Closed)), RaceOvertaken);
    EXPECT_THROW(a->writeRaceInProgress(raceOf(1, "race-1"), raceOf(1, "race-1", Phase::Closed)), RaceOvertaken);
    b->writeRaceInProgress(raceOf(2, "race-2", Phase::Official), raceOf(2, "race-2"));
    EXPECT_THROW(a->writeRaceInProgress(raceOf(2, "race-2"), raceOf(2, "race-2", Phase::Closed)), RaceOvertaken);
    EXPECT_EQ(b->readRaceInProgress()->race.stamp, "race-2");
    EXPECT_EQ(b->readRaceInProgress()->phase, Phase::Official);
    b->writeRaceInProgress(raceOf(2, "race-2"), raceOf(2, "race-2", Phase::Official));
    // A screen of race 2 sells on race 2.
    a->appendBets(race2, {{1, 2, 1, 5}});
    EXPECT_EQ(b->readBets().records, (std::vector<BetRecord>{{1, 2, 1, 5}}));
}

TEST_F(SharedNight, ThreeDesksSellingAtOnceKeepEveryBetOnce)
{
    constexpr int Desks = 3, Bets = MaxBets / Desks;
    std::vector<std::unique_ptr<PgNightStore>> desks;
    for (int d = 0; d < Desks; ++d) desks.push_back(desk("desk-" + std::to_string(d)));
    std::barrier start(Desks);
    std::vector<std::thread> threads;
    for (int d = 0; d < Desks; ++d)
        threads.emplace_back([&, d] {
            start.arrive_and_wait();
            for (int i = 0; i < Bets; ++i)
                desks[static_cast<std::size_t>(d)]->appendBets({1, "race-1"},
                                                               {{d + 1, 1 + i % 21, 1 + i % 3, 1.0 + i}});
        });
    for (std::thread& t : threads) t.join();
    const FileRead<BetRecord> first = desks[0]->readBets();
    ASSERT_EQ(first.records.size(), static_cast<std::size_t>(Desks * Bets));
    std::set<std::pair<int, double>> seen;
    for (const BetRecord& b : first.records) EXPECT_TRUE(seen.insert({b.bettor, b.amount}).second);
    for (const auto& d : desks) EXPECT_EQ(total(d->readBets()), Desks * (Bets * (Bets + 1) / 2.0));
}

TEST_F(SharedNight, TwoDesksSellingAtOnceNeverTakeTheRacePastItsRecords)
{
    // Each desk's own count says there is room; the race's count on the
    // server decides.
    auto a = desk("a");
    auto b = desk("b");
    std::barrier start(2);
    std::atomic<int> taken = 0, full = 0;
    auto sell = [&](PgNightStore& at, int bettor) {
        start.arrive_and_wait();
        for (int i = 0; i < 350; ++i) {
            try {
                at.appendBets({1, "race-1"}, {{bettor, 1, 1, 1}, {bettor, 1, 2, 1}});
                taken += 2;
            } catch (const RaceFilled& e) {
                EXPECT_NE(e.description.find("holds 1000 bet records"), std::string::npos) << e.description;
                ++full;
            }
        }
    };
    std::thread ta(sell, std::ref(*a), 1);
    std::thread tb(sell, std::ref(*b), 2);
    ta.join();
    tb.join();
    EXPECT_EQ(taken, MaxBets);
    EXPECT_EQ(full, 700 - MaxBets / 2);
    EXPECT_EQ(a->readBets().records.size(), static_cast<std::size_t>(MaxBets));
    // The next race begins with room for its own.
    b->writeRaceInProgress(raceOf(2, "race-2"), raceOf(1, "race-1"));
    EXPECT_NO_THROW(a->appendBets({2, "race-2"}, {{1, 1, 1, 1}}));
}

TEST_F(SharedNight, TwoDesksPayingOneWinnerAtTheSameMomentPayOnce)
{
    auto a = desk("a");
    auto b = desk("b");
    const PayoffInput result{1, 2, 3, "10"};
    a->keepResult({1, "race-1"}, result);
    a->writeRaceInProgress(raceOf(1, "race-1", Phase::Official), raceOf(1, "race-1"));
    for (int bettor = 1; bettor <= 20; ++bettor) {
        std::barrier start(2);
        std::atomic<int> paid = 0, refused = 0;
        auto pay = [&](PgNightStore& at) {
            start.arrive_and_wait();
            try {
                Payment p = paymentOf({1, "race-1"}, bettor, "WINNER", 10.5, "21:04");
                if (!at.appendPayment(p, result)) ++paid;
            } catch (const FileError& e) {
                if (e.description.find("already paid") != std::string::npos) ++refused;
            }
        };
        std::thread ta(pay, std::ref(*a));
        std::thread tb(pay, std::ref(*b));
        ta.join();
        tb.join();
        EXPECT_EQ(paid, 1) << "bettor " << bettor;
        EXPECT_EQ(refused, 1) << "bettor " << bettor;
    }
    EXPECT_EQ(a->readPayments().payments.size(), 20u);
}

TEST_F(SharedNight, AResultStandsOnceAWinnerIsPaidAtAnyDesk)
{
    auto a = desk("a");
    auto b = desk("b");
    a->keepResult({1, "race-1"}, {1, 2, 3, "10"});
    a->writeRaceInProgress(raceOf(1, "race-1", Phase::Official), raceOf(1, "race-1"));
    b->keepResult({1, "race-1"}, {2, 1, 3, "10"}); // recalculated before anyone was paid
    // Desk a's pay screen still shows the payoff of 1-2-3: its winner is
    // not paid on a result that is no longer official.
    Payment onOld = paymentOf({1, "race-1"}, 1, "WINNER", 10, "21:04");
    try {
        a->appendPayment(onOld, {1, 2, 3, "10"});
        FAIL() << "paid on a result that is no longer official";
    } catch (const RaceOvertaken& e) {
        EXPECT_NE(e.description.find("was changed at another desk"), std::string::npos) << e.description;
    }
    Payment onNew = paymentOf({1, "race-1"}, 1, "WINNER", 10, "21:04");
    b->appendPayment(onNew, {2, 1, 3, "10"});
    EXPECT_THROW(a->keepResult({1, "race-1"}, {1, 2, 3, "10"}), FileError);
    EXPECT_NO_THROW(a->keepResult({1, "race-1"}, {2, 1, 3, "10"})); // the same again is harmless
    EXPECT_EQ(a->readResult().result->input.winPost, 2);
}

TEST_F(SharedNight, ReceiptNumbersAndTurnsAreNeverShared)
{
    constexpr int Desks = 3, Receipts = 200;
    std::vector<std::unique_ptr<PgNightStore>> desks;
    for (int d = 0; d < Desks; ++d) desks.push_back(desk("desk-" + std::to_string(d)));
    std::vector<std::vector<int>> numbers(Desks);
    std::vector<std::thread> threads;
    for (int d = 0; d < Desks; ++d)
        threads.emplace_back([&, d] {
            for (int i = 0; i < Receipts; ++i)
                numbers[static_cast<std::size_t>(d)].push_back(
                    desks[static_cast<std::size_t>(d)]->numberReceipt().number);
        });
    for (std::thread& t : threads) t.join();
    std::set<int> all;
    for (const auto& n : numbers) all.insert(n.begin(), n.end());
    EXPECT_EQ(all.size(), static_cast<std::size_t>(Desks * Receipts));

    EXPECT_TRUE(desks[0]->holdTurn(7));
    EXPECT_TRUE(desks[0]->holdTurn(7));
    EXPECT_FALSE(desks[1]->holdTurn(7));
    EXPECT_TRUE(desks[1]->holdTurn(8));
    desks[0]->releaseTurn(7);
    EXPECT_TRUE(desks[1]->holdTurn(7));
    // A desk that goes (its program killed, its cable pulled) lets go of its turns.
    // The server lets go once the desk's session has ended, a moment later.
    desks[1].reset();
    bool taken = false;
    for (int tries = 0; tries < 50 && !taken; ++tries) {
        taken = desks[2]->holdTurn(7);
        if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(taken);
    EXPECT_TRUE(desks[2]->holdTurn(8));
}

TEST_F(SharedNight, OtherDesksHearOfABetOnItsCommitAndTheSellerDoesNot)
{
    auto a = desk("a");
    auto b = desk("b");
    EXPECT_TRUE(b->takeChanges().empty());
    a->appendBets({1, "race-1"}, {{1, 1, 1, 5}});
    // The notice names what changed, so the other desk reads only that.
    std::set<std::string> told;
    for (int tries = 0; tries < 100 && !told.count("bets"); ++tries) {
        for (const std::string& table : b->takeChanges()) told.insert(table);
        if (!told.count("bets")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(told, (std::set<std::string>{"bets"}));
    a->appendBets({1, "race-1"}, {{1, 1, 1, 5}});
    EXPECT_TRUE(b->waitForChange(std::chrono::seconds(5)));
    EXPECT_EQ(b->readBets().records.size(), 2u);
    EXPECT_FALSE(a->waitForChange(std::chrono::milliseconds(200)));
    b->writeRaceInProgress(raceOf(1, "race-1", Phase::Closed), raceOf(1, "race-1"));
    EXPECT_TRUE(a->waitForChange(std::chrono::seconds(5)));
}

// Whole desks (the race's operations over a data folder of their own) on
// one shared night: a bettor served at one desk at a time, and a turn left
// unpaid by a desk killed mid-turn taken over at another.
class DesksOfOneNight : public ::testing::Test {
protected:
    using Desk = servertest::Desk;
    void SetUp() override
    {
        if (!server()) GTEST_SKIP() << "no test server (run through tests/server/with-server)";
        wipeServer();
    }
};

TEST_F(DesksOfOneNight, ABettorIsServedAtOneDeskAtATimeAndAKilledDesksTurnIsOfferedAnywhere)
{
    auto a = std::make_unique<Desk>();
    Desk b;
    ASSERT_EQ(a->race->desk().startTurn("SMITH-JOHN"), "");
    ASSERT_EQ(a->race->desk().placeBet(3, Win, 5).outcome, PlacedBet::Outcome::Placed);
    ASSERT_EQ(a->race->desk().placeBet(4, Place, 2).outcome, PlacedBet::Outcome::Placed);
    ASSERT_EQ(a->race->desk().placeBet(5, Show, 1).outcome, PlacedBet::Outcome::Placed);
    ASSERT_EQ(a->race->desk().clearPriorBet(2).outcome, ClearedBet::Outcome::Cleared); // 4 PLACE taken back

    const std::string refused = b.race->desk().startTurn("SMITH-JOHN");
    EXPECT_NE(refused.find("being served at another desk"), std::string::npos) << refused;
    EXPECT_EQ(b.race->desk().startTurn("JONES-MARY"), "");
    ASSERT_EQ(b.race->desk().placeBet(3, Win, 10).outcome, PlacedBet::Outcome::Placed);
    b.race->desk().payTurn();

    // Desk A is killed with SMITH-JOHN's $6.00 not collected: desk B serves him now.
    a.reset();
    std::string taken = "not tried";
    for (int tries = 0; tries < 50 && !taken.empty(); ++tries) {
        taken = b.race->desk().startTurn("SMITH-JOHN");
        if (!taken.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(taken, "");
    const BettingTurn& turn = b.race->desk().turn();
    EXPECT_EQ(turn.newTotal, 6);
    EXPECT_EQ(turn.priorTotal, 0);
    ASSERT_GE(turn.lines.size(), 3u);
    EXPECT_EQ(turn.lines.front().bet, BetRecord{}); // the separator first: nothing prior
    b.race->desk().payTurn();

    // Paid: no desk offers it again.
    Desk c;
    ASSERT_EQ(c.race->desk().startTurn("SMITH-JOHN"), "");
    EXPECT_EQ(c.race->desk().turn().newTotal, 0);
    EXPECT_EQ(c.race->desk().turn().priorTotal, 6);
}

TEST_F(DesksOfOneNight, TwoDesksPayingOneWinnerFromTheirScreensPayOnce)
{
    Desk a;
    Desk b;
    ASSERT_EQ(a.race->desk().startTurn("SMITH-JOHN"), "");
    ASSERT_EQ(a.race->desk().placeBet(3, Win, 5).outcome, PlacedBet::Outcome::Placed);
    a.race->desk().payTurn();
    ASSERT_EQ(b.race->desk().startTurn("JONES-MARY"), "");
    ASSERT_EQ(b.race->desk().placeBet(4, Win, 5).outcome, PlacedBet::Outcome::Placed);
    b.race->desk().payTurn();
    ASSERT_EQ(a.race->gate().closeBetting(), "");
    for (Desk* d : {&a, &b}) {
        d->race->openForBetting();
        d->race->settlement().settle({3, 4, 5, "0"});
    }
    for (int round = 0; round < 2; ++round) {
        std::barrier start(2);
        std::atomic<int> paid = 0, refused = 0;
        auto pay = [&](Desk& d) {
            start.arrive_and_wait();
            try {
                const WinnerPaid done = d.race->settlement().payWinner("SMITH-JOHN");
                (done.refusal.empty() ? paid : refused)++;
            } catch (const FileError& e) {
                EXPECT_NE(e.description.find("already paid"), std::string::npos) << e.description;
                ++refused;
            }
        };
        std::thread ta(pay, std::ref(a));
        std::thread tb(pay, std::ref(b));
        ta.join();
        tb.join();
        EXPECT_EQ(paid, round == 0 ? 1 : 0);
        EXPECT_EQ(refused, round == 0 ? 1 : 2);
    }
    EXPECT_EQ(a.race->store().readPayments().payments.size(), 1u);
}

// Race 1 with SMITH-JOHN's $5 WIN on post 3, official at desk d.
void officialWithOneWinner(servertest::Desk& d)
{
    ASSERT_EQ(d.race->desk().startTurn("SMITH-JOHN"), "");
    ASSERT_EQ(d.race->desk().placeBet(3, Win, 5).outcome, PlacedBet::Outcome::Placed);
    d.race->desk().payTurn();
    ASSERT_EQ(d.race->gate().closeBetting(), "");
    d.race->openForBetting();
    d.race->settlement().settle({3, 4, 5, "0"});
}

TEST_F(DesksOfOneNight, NextRaceAtTwoDesksAtOnceRecordsTheRaceOnce)
{
    Desk a;
    Desk b;
    officialWithOneWinner(a);
    for (Desk* d : {&a, &b}) ASSERT_EQ(d->race->night().planNextRace().refusal, "");
    std::barrier start(2);
    std::atomic<int> moved = 0, refused = 0;
    auto next = [&](Desk& d) {
        start.arrive_and_wait();
        try {
            d.race->night().commitNextRace();
            ++moved;
        } catch (const FileError& e) {
            EXPECT_NE(e.description.find("Another desk"), std::string::npos) << e.description;
            ++refused;
        }
    };
    std::thread ta(next, std::ref(a));
    std::thread tb(next, std::ref(b));
    ta.join();
    tb.join();
    // The desk that waited for the other finds the night moved on: its
    // Next Race is done (or refused, had it read the race before), never twice.
    EXPECT_EQ(moved + refused, 2);
    EXPECT_GE(moved, 1);
    Desk c;
    c.race->followOtherDesks();
    EXPECT_EQ(c.race->gate().raceNumber(), 2);
    ASSERT_EQ(c.race->night().recordedRaces().size(), 1u);
    EXPECT_EQ(c.race->night().recordedRaces()[0].race.number, 1);
    // Both desks go on with the one race 2, after a restart too.
    b.race = std::make_unique<Race>(
        b.folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); },
        std::make_unique<PgNightStore>(server()));
    b.race->setDataDir(b.folder.path());
    b.race->recovery().recover();
    EXPECT_EQ(b.race->gate().raceNumber(), 2);
    EXPECT_EQ(b.race->gate().inProgress().race, c.race->gate().inProgress().race);
}

TEST_F(DesksOfOneNight, NextRaceAskedBeforeAnotherDesksNextRaceDoesNotRecordTheNewRace)
{
    Desk a;
    Desk b;
    officialWithOneWinner(a);
    // Desk b asks about race 1; desk a moves the night on before b's answer.
    ASSERT_EQ(b.race->night().planNextRace().refusal, "");
    ASSERT_EQ(a.race->night().planNextRace().refusal, "");
    a.race->night().commitNextRace();
    try {
        b.race->night().commitNextRace();
        ADD_FAILURE() << "race 2 was moved on from too";
    } catch (const RaceOvertaken& e) {
        EXPECT_NE(e.description.find("Another desk"), std::string::npos) << e.description;
    }
    Desk c;
    EXPECT_EQ(c.race->gate().raceNumber(), 2);
    EXPECT_EQ(c.race->gate().phase(), Phase::Betting);
    EXPECT_EQ(c.race->night().recordedRaces().size(), 1u);
}

// The card and the roster a desk of the shared night starts with, as the
// files of a night kept on one desk's folder.
void writeDesksLists(const TempFolder& files)
{
    servertest::Desk single;
    RaceFolder folder(files.path(), [](double v) { return formatMoney(v, DollarsGrouped); });
    folder.state.dataDir = files.path();
    FileNightStore lists(folder);
    copyLists(single.race->store(), lists);
}

// A single desk started on the night kept in folder, open for betting.
std::unique_ptr<Race> raceOnFiles(const std::string& folder)
{
    auto race = std::make_unique<Race>(folder, [](double v) { return formatMoney(v, DollarsGrouped); });
    race->setDataDir(folder);
    race->recovery().recover();
    race->ledger().checkBetsAtStart();
    race->openForBetting();
    return race;
}

TEST_F(DesksOfOneNight, ANightOnFilesMovesOntoTheServerAndComesBackAsFiles)
{
    // A night begun on the files of one desk, with a race in its record.
    TempFolder files;
    writeDesksLists(files);
    {
        auto race = raceOnFiles(files.path());
        race->desk().startTurn("SMITH-JOHN");
        // $50 typed for $5, taken back in the turn: neither bet nor refunded.
        ASSERT_EQ(race->desk().placeBet(3, Win, 50).outcome, PlacedBet::Outcome::Placed);
        ASSERT_TRUE(race->desk().clearPriorBet(1).takenBack);
        ASSERT_EQ(race->desk().placeBet(3, Win, 5).outcome, PlacedBet::Outcome::Placed);
        race->desk().payTurn();
        race->desk().startTurn("JONES-MARY");
        ASSERT_EQ(race->desk().placeBet(4, Board, 2).outcome, PlacedBet::Outcome::Placed);
        race->desk().payTurn();
        // A $7 bet on post 9, then the horse scratched: bet and refunded.
        race->desk().startTurn("JONES-MARY");
        ASSERT_EQ(race->desk().placeBet(9, Win, 7).outcome, PlacedBet::Outcome::Placed);
        race->desk().payTurn();
        race->card().openCard();
        std::vector<HorseRow> rows;
        for (int p = 1; p <= PostCount; ++p) rows.push_back(race->state().horseTable(p));
        ASSERT_FALSE(race->card().commitScratch(race->card().planScratch(rows, 9)).failure);
    }
    const std::string bets = files.read("Bets");
    const ReceiptBookRead printed = readReceiptBook(files.read(ReceiptBookFile));
    ASSERT_TRUE(printed.night.has_value());
    ASSERT_FALSE(printed.receipts.empty());
    const std::string smithsSerial =
        serialText({*printed.night, printed.receipts[0].race.number, printed.receipts[0].number});

    Desk a;
    // The desk that moves it shows the card as it now stands (post 9 scratched).
    a.race->card().openCard();
    {
        std::vector<HorseRow> rows;
        for (int p = 1; p <= PostCount; ++p) rows.push_back(a.race->state().horseTable(p));
        ASSERT_FALSE(a.race->card().commitScratch(a.race->card().planScratch(rows, 9)).failure);
    }
    ASSERT_EQ(a.race->moveNightFrom(files.path()), "");
    EXPECT_EQ(a.race->state().horseTotals(RaceTotalRow).total, 11);
    // One book on both stores: the take-back is neither bet nor refunded,
    // the scratched horse's bet is bet and refunded.
    EXPECT_EQ(a.race->night().currentBook().bet, 1800);
    EXPECT_EQ(a.race->night().currentBook().refunded, 700);
    // The horse scratched before the move runs on no desk after it.
    EXPECT_EQ(a.race->desk().startTurn("SMITH-JOHN"), "");
    EXPECT_EQ(a.race->desk().placeBet(9, Win, 1).outcome, PlacedBet::Outcome::Refused);
    a.race->desk().resetTurn();
    // A receipt printed before the move is this night's after it.
    EXPECT_EQ(a.race->receipts().scan(smithsSerial).receipt.name, "SMITH-JOHN");
    EXPECT_NE(a.race->moveNightFrom(files.path()), "") << "moved twice";
    // Another desk, whose folder never held the night, has it all.
    Desk b;
    b.race->followOtherDesks();
    EXPECT_EQ(b.race->state().horseTotals(RaceTotalRow).total, 11);
    std::string roster;
    for (const BettorRow& row : b.race->store().readRoster(FileOp::BettorsRead, false).records)
        roster += formatRecord(bettorRecordFields(row));
    EXPECT_EQ(roster, files.read("Bettors"));
    EXPECT_EQ(b.race->desk().startTurn("JONES-MARY"), "");
    EXPECT_EQ(b.race->desk().turn().priorTotal, 6); // the refunded $7 no longer stands

    // Exported, the night is a data folder a single desk goes on from.
    TempFolder exported;
    EXPECT_EQ(b.race->exportNight(exported.path()), 8); // the take-back, the scratch's refund and their bets
    EXPECT_EQ(exported.read("Bets"), bets);
    EXPECT_EQ(exported.read("Takebacks"), files.read("Takebacks"));
    EXPECT_EQ(exported.read("Betsbackup"), bets);
    EXPECT_EQ(exported.read("Horses"), files.read("Horses"));
    EXPECT_TRUE(exported.exists("Init"));
    EXPECT_TRUE(exported.exists("Night"));
    Race single(exported.path(), [](double v) { return formatMoney(v, DollarsGrouped); });
    ASSERT_TRUE(single.readInit());
    EXPECT_EQ(single.dataDir(), exported.path());
    single.openForBetting();
    EXPECT_EQ(single.state().horseTotals(RaceTotalRow).total, 11);
    EXPECT_EQ(single.receipts().scan(smithsSerial).receipt.name, "SMITH-JOHN");
    EXPECT_EQ(single.night().currentBook().bet, 1800);
    EXPECT_EQ(single.night().currentBook().refunded, 700);
}

// An export never writes over a night: a folder that holds one (its bets)
// refuses it and keeps every file as it was.
TEST_F(DesksOfOneNight, AnExportIntoAFolderHoldingANightIsRefused)
{
    Desk a;
    ASSERT_EQ(a.race->desk().startTurn("SMITH-JOHN"), "");
    ASSERT_EQ(a.race->desk().placeBet(3, Win, 10).outcome, PlacedBet::Outcome::Placed);
    a.race->desk().payTurn();
    TempFolder exported;
    EXPECT_EQ(a.race->exportNight(exported.path()), 1);
    const std::string bets = exported.read("Bets");
    const std::string book = exported.read(ReceiptBookFile);
    ASSERT_EQ(a.race->desk().startTurn("JONES-MARY"), "");
    ASSERT_EQ(a.race->desk().placeBet(4, Win, 5).outcome, PlacedBet::Outcome::Placed);
    a.race->desk().payTurn();
    EXPECT_THROW(a.race->exportNight(exported.path()), FileError);
    EXPECT_EQ(exported.read("Bets"), bets);
    EXPECT_EQ(exported.read(ReceiptBookFile), book);
}

// A night on files with a race recorded (its winner not yet paid) and a
// race called off moves onto the server as rows: the same books, the late
// winner paid there what the files owe him, once; exported back, each race
// of the record is a folder as the single desk keeps it, and the night
// report on the files it makes is the server's.
TEST_F(DesksOfOneNight, ANightsRecordMovesOntoTheServerAsRowsAndComesBackAsFolders)
{
    TempFolder files;
    writeDesksLists(files);
    std::vector<RaceBook> booksOnFiles;
    {
        auto race = raceOnFiles(files.path());
        ASSERT_EQ(race->desk().startTurn("SMITH-JOHN"), "");
        ASSERT_EQ(race->desk().placeBet(3, Win, 10).outcome, PlacedBet::Outcome::Placed);
        ASSERT_EQ(race->desk().placeBet(3, Win, 50).outcome, PlacedBet::Outcome::Placed);
        ASSERT_TRUE(race->desk().clearPriorBet(2).takenBack);
        race->desk().payTurn();
        ASSERT_EQ(race->desk().startTurn("JONES-MARY"), "");
        ASSERT_EQ(race->desk().placeBet(4, Win, 10).outcome, PlacedBet::Outcome::Placed);
        race->desk().payTurn();
        ASSERT_EQ(race->gate().closeBetting(), "");
        race->openForBetting();
        race->settlement().settle({3, 4, 5, "10"}, race->shownRace());
        race->night().commitNextRace();
        // Race 2 called off.
        race->openForBetting();
        ASSERT_EQ(race->desk().startTurn("JONES-MARY"), "");
        ASSERT_EQ(race->desk().placeBet(5, Win, 4).outcome, PlacedBet::Outcome::Placed);
        race->desk().payTurn();
        ASSERT_EQ(race->night().planClearAll().refusal, "");
        race->night().commitClearAll();
        for (const RecordedRace& r : race->night().recordedRaces()) booksOnFiles.push_back(r.book());
    }
    ASSERT_EQ(booksOnFiles.size(), 2u);
    ASSERT_EQ(booksOnFiles[0].owedWinners.size(), 1u);

    Desk a;
    ASSERT_EQ(a.race->moveNightFrom(files.path()), "");
    Desk b;
    const std::vector<RecordedRace> record = b.race->night().recordedRaces();
    ASSERT_EQ(record.size(), 2u);
    EXPECT_FALSE(record[0].calledOff);
    EXPECT_TRUE(record[1].calledOff);
    for (std::size_t i = 0; i < record.size(); ++i) {
        const RaceBook book = record[i].book();
        EXPECT_EQ(book.race, booksOnFiles[i].race) << i;
        EXPECT_EQ(book.bet, booksOnFiles[i].bet) << i;
        EXPECT_EQ(book.refunded, booksOnFiles[i].refunded) << i;
        EXPECT_EQ(book.owed, booksOnFiles[i].owed) << i;
        EXPECT_EQ(book.raised, booksOnFiles[i].raised) << i;
        EXPECT_TRUE(book.addsUp()) << i << ": " << book.discrepancy();
    }
    const WinnerPaid late = b.race->settlement().payLateWinner(record[0].race, "SMITH-JOHN");
    ASSERT_TRUE(late.payment) << late.refusal;
    EXPECT_EQ(toCents(late.payment->amountToPay), booksOnFiles[0].owed);
    EXPECT_FALSE(a.race->settlement().payLateWinner(record[0].race, "SMITH-JOHN").payment) << "paid twice";

    TempFolder exported;
    b.race->exportNight(exported.path());
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(exported.path()))
        if (entry.is_directory()) folders.push_back(entry.path().filename().string());
    std::sort(folders.begin(), folders.end());
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].rfind("Race 01", 0), 0u);
    EXPECT_EQ(folders[1].rfind("Race 02", 0), 0u);
    // Race 1's bets with their take-back as the files kept them.
    std::string recordOnFiles;
    for (const auto& entry : std::filesystem::directory_iterator(files.path()))
        if (entry.path().filename().string().rfind("Race 01", 0) == 0) recordOnFiles = entry.path().string() + "/";
    for (const char* name : {"Bets", "Takebacks", "Horses", "Bettors", "Results"})
        EXPECT_EQ(exported.read(folders[0] + "/" + name), TempFolder::readPath(recordOnFiles + name)) << name;
    Race single(exported.path(), [](double v) { return formatMoney(v, DollarsGrouped); });
    ASSERT_TRUE(single.readInit());
    single.recovery().recover();
    // The same night report, the server's ending with what each desk did.
    Document shared = b.race->night().nightReport();
    const auto byDesk = std::find(shared.begin(), shared.end(), "BY DESK");
    ASSERT_NE(byDesk, shared.end());
    shared.erase(byDesk - 1, shared.end());
    EXPECT_EQ(single.night().nightReport(), shared);
    EXPECT_TRUE(single.settlement().racesOwingWinners().empty());
}

// The server killed like a power cut (SIGKILL to it and its processes) at
// random moments while three desks sell, then started again: every bet a desk
// was told was taken is in the ledger, and no bet is there twice.
class ServerKilled : public SharedNight {
protected:
    static void killServer() { servertest::killServer(); }
    static void startServer() { servertest::startServer(); }
};

TEST_F(ServerKilled, NoAcknowledgedBetIsLostOrDoubled)
{
    if (!std::getenv("STRIDEMARK_TEST_SERVER_START")) GTEST_SKIP();
    constexpr int Desks = 3;
    std::atomic<bool> selling = true;
    std::vector<std::vector<double>> acknowledged(Desks);
    std::vector<int> refused(Desks, 0);
    std::vector<std::thread> threads;
    for (int d = 0; d < Desks; ++d)
        threads.emplace_back([&, d] {
            // A desk starting while the server is down waits for it.
            std::unique_ptr<PgNightStore> desk;
            while (!desk) {
                try {
                    desk = std::make_unique<PgNightStore>(server(), "desk-" + std::to_string(d));
                    desk->readRaceInProgress();
                } catch (const FileError&) {
                    desk.reset();
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
            PgNightStore& store = *desk;
            std::optional<RaceInProgress> race;
            // Each bet's amount is its own, so a doubled one shows.
            for (int i = 1; selling; ++i) {
                const double amount = d * 1000000 + i;
                try {
                    if (!race) race = store.readRaceInProgress();
                    store.appendBets(race->race, {{d + 1, 1 + i % 21, 1, amount}});
                    acknowledged[static_cast<std::size_t>(d)].push_back(amount);
                } catch (const RaceFilled&) {
                    // A race full: the night moves on (once, whichever desk is first).
                    try {
                        const int next = race->race.number + 1;
                        store.writeRaceInProgress(raceOf(next, "race-" + std::to_string(next)), race);
                    } catch (const FileError&) {
                    }
                    race.reset();
                } catch (const RaceOvertaken&) {
                    race.reset();
                } catch (const FileError& e) {
                    EXPECT_EQ(e.code, errc::ServerLost) << e.description;
                    ++refused[static_cast<std::size_t>(d)];
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        });
    std::mt19937 random(std::random_device{}());
    for (int kill = 0; kill < 4; ++kill) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 400));
        killServer();
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
        startServer();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    selling = false;
    for (std::thread& t : threads) t.join();

    // Every race's bets, however many races the desks filled.
    std::multiset<double> ledger;
    PGconn* conn = PQconnectdb(server());
    PGresult* r = PQexec(conn, "SELECT amount_cents FROM bets");
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(conn);
    for (int i = 0; i < PQntuples(r); ++i) ledger.insert(std::stoll(PQgetvalue(r, i, 0)) / 100.0);
    PQclear(r);
    PQfinish(conn);
    std::size_t total = 0;
    for (int d = 0; d < Desks; ++d) {
        total += acknowledged[static_cast<std::size_t>(d)].size();
        for (const double amount : acknowledged[static_cast<std::size_t>(d)])
            EXPECT_EQ(ledger.count(amount), 1u) << "desk " << d << " bet " << amount;
        EXPECT_GT(refused[static_cast<std::size_t>(d)], 0) << "desk " << d << " never saw the server go";
    }
    for (const double amount : ledger) EXPECT_EQ(ledger.count(amount), 1u) << amount;
    EXPECT_GT(total, 0u);
    // A bet may be in the ledger unacknowledged (its commit reached the
    // server, the answer did not), never the other way round.
    EXPECT_GE(ledger.size(), total);
}

} // namespace
} // namespace stridemark
