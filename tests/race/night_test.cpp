// The night's life cycle: what each phase of a race allows, transitions cut
// off at every file step (a kill, a full disk), the books worked out from the
// files, paying once whatever the files hold, and late winners.

#include "nightfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

using namespace stridemark;
using stridemark::racetest::Killed;
using stridemark::racetest::Night;
using stridemark::racetest::Stage;
using stridemark::racetest::planScratchWithIntent;
using stridemark::racetest::PlannedScratch;

namespace {

// ---- What each phase allows ----

TEST_F(Night, EachPhaseAllowsWhatItShouldAndSaysWhyNot)
{
    struct Operation {
        const char* name;
        // The refusal, or empty when the operation went through.
        std::function<std::string(Race&)> attempt;
    };
    const Operation operations[] = {
        {"place",
         [](Race& r) {
             r.openForBetting();
             r.desk().startTurn("JONES-MARY");
             return r.desk().placeBet(6, Win, 2).refusal;
         }},
        {"clear prior",
         [](Race& r) {
             r.openForBetting();
             r.desk().startTurn("JONES-MARY");
             return r.desk().clearPriorBet(0).refusal;
         }},
        {"scratch",
         [](Race& r) {
             r.card().openCard();
             std::vector<HorseRow> rows;
             for (int p = 1; p <= PostCount; ++p) rows.push_back(r.state().horseTable(p));
             return r.card().planScratch(rows, 4).refusal;
         }},
        {"delete bettor",
         [](Race& r) {
             r.roster().openRoster();
             return r.roster().planBettorDelete("JONES-MARY").refusal;
         }},
        {"clear all", [](Race& r) { return r.night().planClearAll().refusal; }},
        {"next race", [](Race& r) { return r.night().planNextRace().refusal; }},
        {"calculate",
         [](Race& r) {
             return r.settlement().settleRefusal({3, 4, 5, "10"});
         }},
        {"initialize",
         [](Race& r) {
             NightRecord::FilesToClear clear;
             clear.bets = true;
             return r.night().initializeRefusal(clear);
         }},
        {"pay",
         [](Race& r) {
             r.openForBetting();
             if (r.gate().phase() == Phase::Official) r.settlement().settle({3, 4, 5, "10"});
             return r.settlement().payWinner("BROWN-ANN").refusal;
         }},
    };
    const char* const ok = "";
    const char* const off = "is closed (the off)";
    const char* const official = "is official";
    const char* const noPayoff = "No payoff has been calculated";
    const char* const noResult = "No result of race 1 is official";
    const std::map<std::string, std::array<const char*, 4>> expected = {
        // Betting, Closed, Official, Paid
        {"place", {ok, off, official, official}},
        {"clear prior", {ok, off, official, official}},
        {"scratch", {ok, off, official, official}},
        {"delete bettor", {ok, off, official, official}},
        {"clear all", {ok, ok, ok, "Winners of race 1 have been paid"}},
        {"next race", {noPayoff, noPayoff, ok, ok}},
        {"calculate", {ok, ok, ok, ok}},
        {"initialize",
         {"holds $30.00 of bets", "holds $30.00 of bets", "holds $30.00 of bets, an official result",
          "holds $30.00 of bets, an official result and winners paid"}},
        {"pay", {noResult, noResult, ok, ok}},
    };
    const Stage stages[] = {Stage::Betting, Stage::Closed, Stage::Official, Stage::Paid};
    for (const Operation& op : operations) {
        for (std::size_t s = 0; s < 4; ++s) {
            fresh();
            reach(stages[s]);
            const std::string refusal = op.attempt(*race);
            const std::string want = expected.at(op.name)[s];
            if (want.empty()) {
                EXPECT_EQ(refusal, "") << op.name << " in stage " << s;
            } else {
                EXPECT_NE(refusal.find(want), std::string::npos) << op.name << " in stage " << s << ": " << refusal;
            }
        }
    }
}

// After the off the money on the card is settled by it: a coupling, a saddle
// number or a horse added or taken off would change the payoffs of bets
// already taken (or paid). A name's spelling moves no money.
TEST_F(Night, TheCardIsFrozenAtTheOffButANameMayBeCorrected)
{
    struct Change {
        const char* what;
        std::function<void(std::vector<HorseRow>&)> edit;
        const char* named; // what the refusal names
    };
    const Change changes[] = {
        {"a name's spelling", [](auto& rows) { rows[2].name = "HORSE THREE"; }, nullptr},
        {"coupling two horses", [](auto& rows) { rows[2].pool = rows[3].pool = "1"; }, "post 3's pool"},
        {"a saddle number", [](auto& rows) { rows[4].saddle = "5A"; }, "post 5's saddle number"},
        {"a horse taken off", [](auto& rows) { rows[5].name = " "; }, "post 6 (its horse taken off)"},
    };
    const Stage stages[] = {Stage::Betting, Stage::Closed, Stage::Official, Stage::Paid};
    for (const Change& change : changes) {
        for (const Stage stage : stages) {
            fresh();
            reach(stage);
            race->card().openCard();
            std::vector<HorseRow> rows;
            for (int p = 1; p <= PostCount; ++p) rows.push_back(race->state().horseTable(p));
            change.edit(rows);
            const std::string before = readList("Horses");
            const RaceCard::Update update = race->card().updateCard(rows);
            const bool refused = change.named && stage != Stage::Betting;
            EXPECT_EQ(update.refusal.empty(), !refused) << change.what << " at stage " << int(stage);
            if (refused) {
                EXPECT_NE(update.refusal.find(change.named), std::string::npos) << update.refusal;
                EXPECT_EQ(readList("Horses"), before) << change.what;
            } else {
                EXPECT_NE(readList("Horses"), before) << change.what << " at stage " << int(stage);
                EXPECT_EQ(readList("Horsesbackup"), readList("Horses")) << change.what;
            }
        }
    }
}

// The betting desk itself refuses a post with no horse running: a click on
// a scratched post's blank button once placed a bet on nothing.
TEST_F(Night, ABetOnAPostWithNoHorseRunningIsRefusedWhateverTheScreenSends)
{
    reach(Stage::Betting);
    const PlannedScratch scratch = planScratchWithIntent(*race, 4);
    ASSERT_EQ(scratch.plan.refusal, "");
    ASSERT_FALSE(race->card().commitScratch(scratch.plan).failure);
    const std::size_t before = race->store().readBets().records.size();
    race->openForBetting();
    ASSERT_EQ(race->desk().startTurn("SMITH-JOHN"), "");
    for (const int position : {Win, Board}) {
        const PlacedBet placed = race->desk().placeBet(4, position, 5);
        EXPECT_EQ(placed.outcome, PlacedBet::Outcome::Refused) << position;
        EXPECT_NE(placed.refusal.find("Post 4 has no horse running"), std::string::npos) << placed.refusal;
    }
    EXPECT_EQ(race->desk().turn().newTotal, 0);
    EXPECT_EQ(race->store().readBets().records.size(), before);
    // The horse beside it still takes bets.
    EXPECT_EQ(race->desk().placeBet(5, Win, 5).outcome, PlacedBet::Outcome::Placed);
}

TEST_F(Night, TheOffIsReopenedOnlyBeforeTheResultAndNeverOverAnUnpaidTurn)
{
    betOnTheRace();
    race->openForBetting();
    race->desk().startTurn("JONES-MARY");
    race->desk().placeBet(7, Win, 2);
    EXPECT_NE(race->gate().closeBetting().find("not paid for"), std::string::npos);
    EXPECT_NE(race->settlement().settleRefusal({3, 4, 5, "10"}).find("not paid for"), std::string::npos);
    race->desk().payTurn();
    EXPECT_EQ(race->gate().closeBetting(), "");
    EXPECT_EQ(restart().gate().phase(), Phase::Closed); // kept on disk
    EXPECT_EQ(race->gate().reopenBetting(), "");
    EXPECT_EQ(race->gate().phase(), Phase::Betting);
    race->openForBetting();
    race->settlement().settle({3, 4, 5, "10"});
    EXPECT_EQ(race->gate().phase(), Phase::Official);
    EXPECT_NE(race->gate().reopenBetting().find("official"), std::string::npos);
    EXPECT_NE(race->gate().closeBetting(), "");
}

TEST_F(Night, NextRaceIsRefusedWhenNobodyBackedTheFirstThree)
{
    turn("SMITH-JOHN", {{1, Win, 10}});
    turn("JONES-MARY", {{2, Win, 10}});
    race->openForBetting();
    EXPECT_TRUE(race->settlement().settle({7, 8, 9, "10"}).noWinners);
    EXPECT_NE(race->night().planNextRace().refusal.find("no winners"), std::string::npos);
    EXPECT_EQ(race->night().planClearAll().refusal, "");
    race->night().commitClearAll();
    expectTheNightAddsUp("called off");
    ASSERT_EQ(race->night().recordedRaces().size(), 1u);
    const RaceBook book = race->night().recordedRaces()[0].book();
    EXPECT_TRUE(book.calledOff);
    EXPECT_EQ(book.refunded, 2000);
}

// A race that took no money has no winners and nothing to account: it is
// not stuck between a refused Next Race and a Clear/Refund All with no bets.
TEST_F(Night, ARaceWithNoMoneyOnItGoesToTheRecordWithNextRace)
{
    race->openForBetting();
    EXPECT_TRUE(race->settlement().settle({7, 8, 9, "10"}).noWinners);
    EXPECT_TRUE(race->night().planClearAll().alreadyCleared);
    ASSERT_EQ(race->night().planNextRace().refusal, "");
    race->night().commitNextRace();
    EXPECT_EQ(race->gate().raceNumber(), 2);
    expectTheNightAddsUp("a race with no money");
}

// Only a winner of the calculated payoff is paid, and only once it is calculated.
TEST_F(Night, OnlyAWinnerOfTheCalculatedPayoffIsPaid)
{
    reach(Stage::Official);
    restart();
    race->openForBetting();
    EXPECT_NE(race->settlement().payWinner("BROWN-ANN").refusal.find("CALCULATE PAYOFF first"), std::string::npos);
    race->settlement().settle({3, 4, 5, "10"});
    EXPECT_NE(race->settlement().payWinner("JONES-MARY").refusal.find("no winning bet"), std::string::npos);
    EXPECT_TRUE(race->settlement().payWinner("BROWN-ANN").payment);
    EXPECT_EQ(race->night().currentBook().payments.size(), 1u);
}

// A start on a folder where Night cannot be written (a locked stick) is not
// an error: the race reads as it stands; the off would report the failure.
TEST_F(Night, AStartWhereNightCannotBeWrittenGoesOn)
{
    std::filesystem::remove(folder->path() + "Night");
    race.reset();
    race = std::make_unique<Race>(folder->path(), [](double v) { return formatMoney(v, DollarsGrouped); });
    race->setDataDir(folder->path());
    race->setStepHook([](const std::string& step) {
        if (step == "Night") throw FileError(errc::PermissionDenied, errorDescription(errc::PermissionDenied));
    });
    EXPECT_NO_THROW(race->recovery().recover());
    EXPECT_EQ(race->gate().raceNumber(), 1);
    EXPECT_EQ(race->gate().phase(), Phase::Betting);
    EXPECT_THROW(race->gate().closeBetting(), FileError);
}

// ---- Transitions cut off at every file step ----

struct Transitioned {
    const char* name;
    Stage before;
    std::function<void(Race&)> run;
    // After reaching the stage: Initialize Files is refused over a race that
    // holds money, so its race 2 is recorded first.
    std::function<void(Race&)> prepare = nullptr;
};

const Transitioned transitions[] = {
    {"close", Stage::Betting, [](Race& r) { r.gate().closeBetting(); }},
    {"calculate", Stage::Closed,
     [](Race& r) {
         r.openForBetting();
         r.settlement().settle({3, 4, 5, "10"});
     }},
    {"pay winner", Stage::Official,
     [](Race& r) {
         r.openForBetting();
         r.settlement().settle({3, 4, 5, "10"});
         r.settlement().payWinner("BROWN-ANN");
     }},
    {"next race", Stage::Paid, [](Race& r) { r.night().commitNextRace(); }},
    {"clear all", Stage::Official,
     [](Race& r) {
         r.night().planClearAll();
         r.night().commitClearAll();
     }},
    {"initialize", Stage::Paid,
     [](Race& r) {
         NightRecord::FilesToClear clear;
         clear.bets = clear.night = true;
         r.night().initializeFiles(clear);
     },
     [](Race& r) { r.night().commitNextRace(); }},
};

// A night of two races: race 1 recorded with a winner still owed, race 2 at
// the stage the transition starts from.
class NightCutOff : public Night {
protected:
    void twoRaces(const Transitioned& t)
    {
        fresh();
        reach(Stage::Paid);
        race->night().commitNextRace();
        reach(t.before);
        if (t.prepare) t.prepare(*race);
    }
    // Runs the transition with a step that throws at step number stop;
    // false when it stopped there.
    bool runStoppingAt(const Transitioned& t, int stop, const std::function<void()>& stopping)
    {
        int step = 0;
        race->setStepHook([&](const std::string&) {
            if (step++ == stop) stopping();
        });
        try {
            t.run(*race);
        } catch (const Killed&) {
            race->setStepHook({});
            return false;
        } catch (const FileError& e) {
            lastFailure = e.description;
            race->setStepHook({});
            return false;
        }
        race->setStepHook({});
        return true;
    }
    // What the operator was told by the last failed run.
    std::string lastFailure;
    // The race's state after the transition is either the old one or the
    // new one: the race in progress is race 2 or race 3, race 2 recorded
    // once when it is race 3.
    void expectOldOrNew(const Transitioned& t, const std::string& where)
    {
        expectTheNightAddsUp(where);
        const int number = race->gate().raceNumber();
        if (std::string(t.name) == "initialize") {
            EXPECT_TRUE(number == 1 || number == 3) << where;
            EXPECT_EQ(race->night().recordedRaces().size(), number == 1 ? 0u : 2u) << where;
            return;
        }
        EXPECT_TRUE(number == 2 || number == 3) << where;
        EXPECT_EQ(race->night().recordedRaces().size(), static_cast<std::size_t>(number - 1)) << where;
        if (number == 3) {
            // The new race starts clean: no bets (none refunded come back), no result.
            EXPECT_EQ(race->night().currentBook().bet, 0) << where;
            EXPECT_FALSE(race->recovery().lostBets()) << where;
            EXPECT_FALSE(folder->exists("Results")) << where;
            EXPECT_FALSE(folder->exists("Payments")) << where;
        }
    }
};

TEST_F(NightCutOff, AKillAtAnyStepLeavesTheOldStateOrTheNew)
{
    for (const Transitioned& t : transitions) {
        for (int stop = 0;; ++stop) {
            twoRaces(t);
            const bool finished = runStoppingAt(t, stop, [] { throw Killed{}; });
            restart();
            const std::string where = std::string(t.name) + " killed at step " + std::to_string(stop);
            expectOldOrNew(t, where);
            // Nobody is paid twice: a payment that reached the files stands.
            if (race->gate().phase() == Phase::Official) {
                const std::vector<Payment> made = race->night().currentBook().payments;
                race->openForBetting();
                race->settlement().settle({3, 4, 5, "10"});
                for (const char* name : {"SMITH-JOHN", "BROWN-ANN"}) {
                    const bool made_ =
                        std::any_of(made.begin(), made.end(), [&](const Payment& p) { return p.name == name; });
                    const WinnerPaid again = race->settlement().payWinner(name);
                    EXPECT_EQ(made_, !again.refusal.empty()) << where << ": " << name << " " << again.refusal;
                }
            }
            expectTheNightAddsUp(where + ", after paying");
            if (finished) break;
            ASSERT_LT(stop, 40) << t.name;
        }
    }
}

TEST_F(NightCutOff, AFullDiskAtAnyStepThenARetryRecordsTheRaceOnce)
{
    for (const Transitioned& t : transitions) {
        for (int stop = 0;; ++stop) {
            twoRaces(t);
            const bool finished =
                runStoppingAt(t, stop, [] { throw FileError(errc::DiskFull, errorDescription(errc::DiskFull)); });
            const std::string where = std::string(t.name) + " disk full at step " + std::to_string(stop);
            // A failure that leaves the transition part-done says so.
            if (!finished) {
                EXPECT_EQ(lastFailure.find("was cut off part-way") != std::string::npos, folder->exists("Transition"))
                    << where << ": " << lastFailure;
                // The operator tries again, as the menu does: a transition
                // cut off is finished first, else the operation runs again.
                if (race->night().finishInterrupted().empty()) {
                    try {
                        t.run(*race);
                    } catch (const FileError& e) {
                        ADD_FAILURE() << where << ": the retry failed: " << e.what();
                    }
                }
            }
            expectOldOrNew(t, where);
            restart();
            expectOldOrNew(t, where + ", restarted");
            if (finished) break;
            ASSERT_LT(stop, 40) << t.name;
        }
    }
}

// ---- Refunds: whole with their list, whatever stops them ----

// A scratch, a bettor deleted and a race called off, stopped at every step
// (a kill, then a start; a full disk, then the operator's next try): the
// refund is then whole, with its list to print, or never began, with the
// bets as they were. Never part, never without its list.
TEST_F(Night, ARefundStoppedAtAnyStepIsFinishedWholeWithItsList)
{
    struct Refund {
        const char* name;
        std::function<Document(Race&)> plan;
        std::function<Committed(Race&)> commit;
        // Whether the race shows the refund made: the scope's money gone.
        std::function<bool(Race&)> made;
    };
    auto cardOf = [](Race& r) {
        r.card().openCard();
        std::vector<HorseRow> rows;
        for (int p = 1; p <= PostCount; ++p) rows.push_back(r.state().horseTable(p));
        return rows;
    };
    auto net = [](Race& r, auto inScope) {
        double sum = 0;
        for (const BetRecord& b : r.store().readBets().records)
            if (inScope(b)) sum += b.amount;
        return sum;
    };
    RefundPlan planned;
    const Refund refunds[] = {
        {"scratch",
         [&](Race& r) {
             planned = r.card().planScratch(cardOf(r), 3);
             return planned.document;
         },
         [&](Race& r) { return r.card().commitScratch(planned); },
         [&](Race& r) { return net(r, [](const BetRecord& b) { return b.post == 3; }) == 0; }},
        {"delete bettor",
         [&](Race& r) {
             r.roster().openRoster();
             planned = r.roster().planBettorDelete("SMITH-JOHN");
             return planned.document;
         },
         [&](Race& r) { return r.roster().commitBettorDelete(planned); },
         [&](Race& r) { return net(r, [](const BetRecord& b) { return b.bettor == 1; }) == 0; }},
        {"clear all", [](Race& r) { return r.night().planClearAll().document; },
         [](Race& r) { return r.night().commitClearAll(); }, [](Race& r) { return r.gate().raceNumber() == 2; }},
    };
    for (const Refund& refund : refunds) {
        // A read-only medium fails like a full disk, then the stick is
        // unlocked and the operator tries again.
        enum class Stop { Kill, DiskFull, ReadOnly };
        for (const Stop how : {Stop::Kill, Stop::DiskFull, Stop::ReadOnly}) {
            const bool kill = how == Stop::Kill;
            for (int stop = 0;; ++stop) {
                fresh();
                reach(Stage::Betting);
                const Document list = refund.plan(*race);
                ASSERT_FALSE(list.empty());
                int step = 0;
                race->setStepHook([&](const std::string&) {
                    if (step++ != stop) return;
                    if (kill) throw Killed{};
                    if (how == Stop::ReadOnly)
                        throw FileError(errc::PathFileAccess, "The data folder is on a read-only medium");
                    throw FileError(errc::DiskFull, errorDescription(errc::DiskFull));
                });
                bool finished = true;
                bool listSent = false;
                std::string failure;
                try {
                    // Records that stand with a later step failed: the list
                    // goes out, the rest is finished by the next try.
                    if (const Committed c = refund.commit(*race); c.failure) {
                        failure = c.failure->description;
                        race->recovery().refundListSent(false);
                        finished = false;
                        listSent = true;
                    }
                } catch (const Killed&) {
                    finished = false;
                } catch (const FileError& e) {
                    failure = e.description;
                    finished = false;
                }
                race->setStepHook({});
                const std::string where = std::string(refund.name) +
                                          (kill                    ? " killed"
                                           : how == Stop::ReadOnly ? " read-only"
                                                                   : " disk full") +
                                          " at step " + std::to_string(stop);
                // The operator is told what the medium is, never a bare number.
                if (how == Stop::ReadOnly && !finished) {
                    EXPECT_NE(failure.find("read-only"), std::string::npos) << where << ": " << failure;
                }
                if (finished) {
                    // As the screen does once the list has gone out.
                    race->recovery().refundListSent();
                } else if (kill) {
                    restart();
                } else {
                    // The operator's next try at the menu finishes what was cut off.
                    race->night().finishInterrupted();
                    told = race->recovery().finishRefund();
                }
                const bool made = refund.made(*race);
                if (!finished) {
                    EXPECT_EQ(race->recovery().refundListToSend(), made && !listSent ? list : Document{}) << where;
                    EXPECT_EQ(std::any_of(told.begin(), told.end(),
                                          [](const std::string& t) {
                                              return t.find("its refund list is printed now") != std::string::npos;
                                          }),
                              made && !listSent)
                        << where;
                    race->recovery().refundListSent();
                }
                EXPECT_FALSE(folder->exists("Refund")) << where;
                if (made && std::string(refund.name) == "scratch") {
                    race->card().openCard();
                    EXPECT_EQ(race->state().horseTable(3).name, "") << where;
                    EXPECT_EQ(readList("Horsesbackup"), readList("Horses")) << where;
                }
                if (made && std::string(refund.name) == "delete bettor") {
                    race->roster().openRoster();
                    EXPECT_EQ(race->roster().findBettor("SMITH-JOHN"), 0) << where;
                }
                if (!made) {
                    EXPECT_EQ(race->gate().raceNumber(), 1) << where;
                    EXPECT_EQ(race->night().currentBook().held, 3000) << where;
                }
                expectTheNightAddsUp(where);
                if (finished) break;
                ASSERT_LT(stop, 40) << where;
            }
        }
    }
}

// A refund whose intent outlived its race (another desk recorded the race
// before this one started again): the race's record says whether it was
// made, and nothing is added to a race that is over.
TEST_F(Night, ARefundIntentOfARaceRecordedSinceIsJudgedByTheRecord)
{
    struct Case {
        const char* what;
        int extraMinusBets; // claimed by the intent beyond what reached the record
        bool scratchMade;   // the scratch's records reached race 1's bets
        const char* told;
        bool listPrinted;
    };
    const Case cases[] = {
        {"made whole", 0, true, "its refund list is printed now", true},
        {"made in part", 1, true, "only part of its refunds", false},
        {"never made", 0, false, "cut off before it began", false},
    };
    for (const Case& c : cases) {
        fresh();
        reach(Stage::Betting);
        auto [plan, intent] = planScratchWithIntent(*race, 5); // BROWN-ANN's $5 SHOW
        ASSERT_FALSE(plan.minusBets.empty()) << c.what;
        for (int i = 0; i < c.extraMinusBets; ++i) intent.minusBets.push_back({2, 4, 1, -10});
        if (c.scratchMade) {
            race->card().commitScratch(plan);
            race->recovery().refundListSent();
        }
        race->openForBetting();
        race->settlement().settle({3, 4, c.scratchMade ? 6 : 5, "10"});
        race->night().commitNextRace();
        const std::string recordBets = TempFolder::readPath(race->night().recordedRaces().at(0).folder + "Bets");
        folder->write("Refund", refundIntentText(intent));
        restart();
        EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](const std::string& t) {
            return t.find(c.told) != std::string::npos;
        })) << c.what;
        EXPECT_EQ(race->recovery().refundListToSend(), c.listPrinted ? plan.document : Document{}) << c.what;
        race->recovery().refundListSent();
        EXPECT_FALSE(folder->exists("Refund")) << c.what;
        EXPECT_EQ(TempFolder::readPath(race->night().recordedRaces().at(0).folder + "Bets"), recordBets) << c.what;
        EXPECT_TRUE(race->store().readBets().records.empty()) << c.what << ": refunds went into the new race";
    }
}

// ---- Which race is which: by identity, never by the bets' contents ----

// The next race's pay screen offers the house percentage the last race run
// was settled with, as the store keeps that race.
TEST_F(Night, TheNextRaceOffersTheLastRacesHousePercentage)
{
    reach(Stage::Official); // settled at 10%
    race->night().commitNextRace();
    EXPECT_EQ(race->settlement().housePercentToOffer(), "10");
    restart();
    EXPECT_EQ(race->settlement().housePercentToOffer(), "10");
}

TEST_F(Night, TwoRacesWithTheSameBetsAreBothKeptAcrossARestart)
{
    reach(Stage::Paid);
    const std::string raceOneBets = folder->read("Bets");
    race->night().commitNextRace();
    reach(Stage::Paid);
    ASSERT_EQ(folder->read("Bets"), raceOneBets);
    restart();
    EXPECT_EQ(race->gate().raceNumber(), 2);
    EXPECT_EQ(folder->read("Bets"), raceOneBets);
    EXPECT_EQ(race->gate().phase(), Phase::Official);
    EXPECT_TRUE(race->settlement().winnersPaid());
    race->night().commitNextRace();
    ASSERT_EQ(race->night().recordedRaces().size(), 2u);
    expectTheNightAddsUp("two alike races");
}

// ---- Paid once, whatever the files hold ----

TEST_F(Night, ATakeBackIsNeitherBetNorRefundedInTheBooks)
{
    // SMITH-JOHN's $50 typed for $5 is taken back in its turn and the $5
    // paid for; JONES-MARY's $10, paid for, is refunded in a later turn.
    race->openForBetting();
    race->desk().startTurn("SMITH-JOHN");
    ASSERT_EQ(race->desk().placeBet(3, Win, 50).outcome, PlacedBet::Outcome::Placed);
    ASSERT_EQ(race->desk().placeBet(3, Win, 5).outcome, PlacedBet::Outcome::Placed);
    const ClearedBet takenBack = race->desk().clearPriorBet(1); // the $50, after the separator
    ASSERT_TRUE(takenBack.takenBack);
    race->desk().payTurn();
    turn("JONES-MARY", {{4, Win, 10}});
    turn("BROWN-ANN", {{4, Place, 6}});
    race->desk().startTurn("JONES-MARY");
    ASSERT_EQ(race->desk().clearPriorBet(0).refund, 10);
    race->desk().payTurn();
    const auto check = [&](const RaceBook& b, const std::string& where) {
        EXPECT_EQ(b.bet, 2100) << where; // $5 + $10 + $6
        EXPECT_EQ(b.refunded, 1000) << where;
        EXPECT_TRUE(b.addsUp()) << where << ": " << b.discrepancy();
    };
    check(race->night().currentBook(), "in progress");
    restart();
    check(race->night().currentBook(), "after a restart");
    race->openForBetting();
    race->settlement().settle({3, 4, 5, "10"});
    ASSERT_TRUE(race->settlement().payWinner("SMITH-JOHN").payment);
    race->night().commitNextRace();
    check(race->night().recordedRaces().at(0).book(), "in the record");
    // The new race's take-backs start afresh: its bets are not marked by race 1's.
    turn("JONES-MARY", {{2, Win, 4}});
    EXPECT_EQ(race->night().currentBook().bet, 400);
    const Document report = race->night().nightReport();
    EXPECT_NE(std::find_if(report.begin(), report.end(),
                           [](const std::string& l) {
                               return l.rfind("TOTAL", 0) == 0 && l.find("$25.00") != std::string::npos &&
                                      l.find("$10.00") != std::string::npos;
                           }),
              report.end());
}

TEST_F(Night, TheOffWithATurnUnpaidNamesTheBettorAndTheKey)
{
    race->openForBetting();
    race->desk().startTurn("JONES-MARY");
    ASSERT_EQ(race->desk().placeBet(4, Win, 5).outcome, PlacedBet::Outcome::Placed);
    const std::string refused = race->gate().closeBetting();
    EXPECT_NE(refused.find("JONES-MARY's new bets are not paid for yet: press F9"), std::string::npos) << refused;
}

// ---- The book, from the files, after a restart ----

TEST_F(Night, TheBookComesFromTheFilesNotFromWhatAScreenLoaded)
{
    reach(Stage::Paid);
    const RaceBook before = race->night().currentBook();
    EXPECT_TRUE(before.official);
    EXPECT_GT(before.owed, 0);
    EXPECT_GT(before.raised, 0);
    // A restart: nothing loaded, the same book.
    restart();
    const RaceBook after = race->night().currentBook();
    EXPECT_EQ(after.owed, before.owed);
    EXPECT_EQ(after.paid, before.paid);
    EXPECT_EQ(after.raised, before.raised);
    ASSERT_EQ(race->night().planNextRace().unpaid.size(), 1u);
    EXPECT_EQ(race->night().planNextRace().unpaid[0].name, "BROWN-ANN");
    EXPECT_EQ(toCents(race->night().planNextRace().unpaid[0].payoff), before.owed);
}

// What the pools raise is worked out on its own (from the pools and their
// rates) and compared with what bet less refunded, held, paid and owed
// leaves: they may differ by a cent a winner (each share counted out to the
// cent), never more; a payment that is not its winner's share, or shares
// that leave the pools less than the house's share, are named.
TEST(RaceBookCheck, WhatThePoolsRaiseIsComparedWithWhatTheMoneyLeaves)
{
    const struct {
        const char* what;
        long long raised;
        int winners;
        bool official;
        long long apart; // paid short of what raised leaves (negative: beyond)
        int mispaid;
        const char* says; // empty: the race adds up
    } cases[] = {
        {"raised is the house's share", 1000, 2, true, 0, 0, ""},
        {"a cent a winner counted out above the share", 998, 2, true, 0, 0, ""},
        {"the two sides a cent a winner apart", 1000, 2, true, -2, 0, ""},
        {"the two sides more than a cent a winner apart", 1000, 2, true, 3, 0, "$0.03 is not accounted for"},
        {"more paid than the shares", 1000, 2, true, -500, 0, "more was paid or owed than the winners' shares"},
        {"the shares a dollar above what the pools leave", 900, 2, true, 0, 0, "less than the house's share of $10.00"},
        {"a payment that is not a share", 1000, 2, true, 0, 1, "1 payment is not the winner's share"},
        {"no official result: nothing shared out yet", 900, 0, false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        RaceBook book;
        book.official = c.official;
        book.bet = 10000;
        book.houseShare = 1000;
        book.winners = c.winners;
        book.mispaid = c.mispaid;
        book.raised = c.official ? c.raised : 0;
        book.paid = c.official ? book.bet - c.raised - c.apart : 0;
        book.held = c.official ? 0 : book.bet;
        EXPECT_EQ(book.addsUp(), std::string(c.says).empty()) << c.what;
        EXPECT_NE(book.discrepancy().find(c.says), std::string::npos) << c.what << ": " << book.discrepancy();
    }
}

// ---- Late winners ----

TEST_F(Night, ALateWinnerIsPaidOnceFromTheRaceRecord)
{
    reach(Stage::Paid);
    race->night().commitNextRace();
    turn("JONES-MARY", {{2, Win, 4}});
    std::vector<LateRace> late = race->settlement().racesOwingWinners();
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].record.race.number, 1);
    ASSERT_EQ(late[0].book.owedWinners.size(), 1u);
    EXPECT_EQ(late[0].book.owedWinners[0].name, "BROWN-ANN");
    const Document report = race->night().nightReport();
    EXPECT_NE(std::find_if(report.begin(), report.end(),
                           [](const std::string& l) { return l.find("still owed: BROWN-ANN") != std::string::npos; }),
              report.end());

    EXPECT_NE(race->settlement().payLateWinner(late[0].record.race, "SMITH-JOHN").refusal.find("was paid"),
              std::string::npos);
    const WinnerPaid paid = race->settlement().payLateWinner(late[0].record.race, "BROWN-ANN");
    ASSERT_TRUE(paid.payment);
    EXPECT_EQ(toCents(paid.payment->amountToPay), late[0].book.owed);
    restart();
    EXPECT_TRUE(race->settlement().racesOwingWinners().empty());
    EXPECT_NE(race->settlement().payLateWinner(late[0].record.race, "BROWN-ANN").refusal.find("was paid"),
              std::string::npos);
    const RaceBook book = race->night().recordedRaces()[0].book();
    EXPECT_EQ(book.owed, 0);
    EXPECT_EQ(book.paid, late[0].book.paid + late[0].book.owed);
    // Race 2's files are untouched by paying race 1.
    EXPECT_FALSE(folder->exists("Payments"));
    expectTheNightAddsUp("late winner paid");
}

TEST_F(Night, APaymentStoppedAtAnyStepIsToldAtTheRestartAndMadeOnce)
{
    // The screen never showed the payment: the restart says whether it was
    // made, and paying again is refused or made to match, never twice.
    for (const bool late : {false, true}) {
        for (int stop = 0;; ++stop) {
            fresh();
            reach(Stage::Official);
            RaceIdentity race1;
            if (late) {
                race->night().commitNextRace();
                race1 = race->night().recordedRaces().at(0).race;
            }
            // As the pay screen does: the payment, then PAID shown.
            const auto pay = [&] {
                WinnerPaid paid = late ? race->settlement().payLateWinner(race1, "SMITH-JOHN")
                                       : race->settlement().payWinner("SMITH-JOHN");
                if (paid.payment) race->settlement().paymentShown();
                return paid;
            };
            int step = 0;
            race->setStepHook([&](const std::string&) {
                if (step++ == stop) throw Killed{};
            });
            bool killed = false;
            try {
                ASSERT_TRUE(pay().payment);
            } catch (const Killed&) {
                killed = true;
            }
            race->setStepHook({});
            if (!killed) break;
            const std::string where =
                std::string(late ? "late" : "this race") + " killed at step " + std::to_string(stop);
            restart();
            const std::vector<std::string> notices = race->recovery().takeNotices();
            const auto naming = std::count_if(notices.begin(), notices.end(), [](const std::string& n) {
                return n.find("SMITH-JOHN") != std::string::npos;
            });
            // Before the Paying file nothing began; after it, one notice.
            EXPECT_EQ(naming, stop == 0 ? 0 : 1) << where;
            const bool onFile = std::any_of(notices.begin(), notices.end(), [](const std::string& n) {
                return n.find("SMITH-JOHN") != std::string::npos && n.find("payment is on file") != std::string::npos;
            });
            if (!late) {
                race->openForBetting();
                race->settlement().settle({3, 4, 5, "10"});
            }
            EXPECT_EQ(static_cast<bool>(pay().payment), !onFile) << where;
            EXPECT_FALSE(pay().payment) << where;
            expectTheNightAddsUp(where);
            restart();
            EXPECT_TRUE(std::none_of(told.begin(), told.end(), [](const std::string& t) {
                return t.find("SMITH-JOHN") != std::string::npos;
            })) << where;
            const std::vector<std::string> again = race->recovery().takeNotices();
            EXPECT_TRUE(std::none_of(again.begin(), again.end(),
                                     [](const std::string& n) { return n.find("SMITH-JOHN") != std::string::npos; }))
                << where << ": told twice";
        }
    }
}

// The program stopped after a payment was kept and before the screen said
// PAID (no step of the operation left): the start says it is on file.
TEST_F(Night, APaymentTheScreenNeverShowedIsToldAtTheRestart)
{
    for (const bool late : {false, true}) {
        fresh();
        reach(Stage::Official);
        RaceIdentity race1 = race->gate().inProgress().race;
        if (late) race->night().commitNextRace();
        const WinnerPaid paid = late ? race->settlement().payLateWinner(race1, "SMITH-JOHN")
                                     : race->settlement().payWinner("SMITH-JOHN");
        ASSERT_TRUE(paid.payment) << paid.refusal;
        restart();
        const std::vector<std::string> notices = race->recovery().takeNotices();
        EXPECT_EQ(std::count_if(notices.begin(), notices.end(),
                                [](const std::string& n) {
                                    return n.find("SMITH-JOHN") != std::string::npos &&
                                           n.find("payment is on file") != std::string::npos;
                                }),
                  1)
            << (late ? "late" : "this race");
        restart();
        const std::vector<std::string> again = race->recovery().takeNotices();
        EXPECT_TRUE(std::none_of(again.begin(), again.end(),
                                 [](const std::string& n) { return n.find("SMITH-JOHN") != std::string::npos; }));
    }
}

} // namespace
