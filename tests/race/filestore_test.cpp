// What only the single desk's store has: its files' backups, intents and
// recovery, a damaged or foreign file met in the data folder, and the
// receipts' count. The night's operations themselves are tested on both
// stores (night_test.cpp); these run on the files alone.

#include "stores/files/transitionfile.h"
#include "scanfixture.h"

#include "printing/receiptserial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

using namespace stridemark;
using stridemark::racetest::Killed;
using stridemark::racetest::Night;
using stridemark::racetest::Stage;
using stridemark::racetest::planScratchWithIntent;
using stridemark::racetest::PlannedScratch;
using Outcome = stridemark::ScannedReceipt::Outcome;

namespace {

class FilesNight : public Night {};

class FilesScanning : public racetest::Scanning {};

} // namespace

// A refund torn part-way (its first minus bet on file, the rest cut off) is
// finished whole at the next start: every bet on the post refunded once.
// The single desk notes a turn in its Turn file: started again, the off
// waits for the turn left unpaid, though no bettor is on the screen to name.
TEST_F(FilesNight, TheOffWaitsForATurnLeftUnpaidAtTheLastStop)
{
    race->openForBetting();
    race->desk().startTurn("JONES-MARY");
    ASSERT_EQ(race->desk().placeBet(4, Win, 5).outcome, PlacedBet::Outcome::Placed);
    restart();
    EXPECT_NE(race->gate().closeBetting().find("A bettor's bets are not paid for yet"), std::string::npos);
    race->desk().endUnpaidTurn();
    EXPECT_EQ(race->gate().closeBetting(), "");
}

TEST_F(FilesNight, ARefundTornPartWayIsFinishedWhole)
{
    reach(Stage::Betting);
    const auto [plan, intent] = planScratchWithIntent(*race, 3);
    ASSERT_EQ(plan.minusBets.size(), 2u);
    const std::string bets = folder->read("Bets");
    const int before = intent.recordsBefore;
    folder->write("Refund", refundIntentText(intent));
    const BetRecord& first = plan.minusBets[0];
    const std::string line = std::to_string(first.bettor) + "," + std::to_string(first.post) + "," +
                             std::to_string(first.code) + "," + plainAmount(first.amount) + "\r\n";
    folder->write("Bets", bets + line);
    folder->write("Betsbackup", bets + line);
    restart();
    EXPECT_EQ(race->recovery().refundListToSend(), plan.document);
    double onPost = 0;
    for (const BetRecord& b : race->store().readBets().records)
        if (b.post == 3) onPost += b.amount;
    EXPECT_EQ(onPost, 0);
    EXPECT_EQ(race->store().readBets().records.size(), static_cast<std::size_t>(before) + 2);
    race->recovery().refundListSent();
    expectTheNightAddsUp("torn refund");
}

// A Clear/Refund All cut off by a full disk: until it is finished nothing
// moves money (a winner paid meanwhile would be refunded too, or paid out
// of the books), and each refusal says which button finishes it.
TEST_F(FilesNight, NothingMovesMoneyWhileATransitionIsUnfinished)
{
    reach(Stage::Official);
    race->night().planClearAll();
    int step = 0;
    race->setStepHook([&](const std::string&) {
        if (++step == 3) throw FileError(errc::DiskFull, errorDescription(errc::DiskFull));
    });
    EXPECT_THROW(race->night().commitClearAll(), FileError);
    race->setStepHook({});
    ASSERT_TRUE(folder->exists("Transition"));
    const std::string finish = "Click Clear/Refund All Bets on the main menu again to finish it.";
    const std::string refusals[] = {
        race->settlement().payWinner("SMITH-JOHN").refusal,
        (race->openForBetting(), race->desk().startTurn("JONES-MARY"), race->desk().placeBet(6, Win, 2).refusal),
        race->settlement().settleRefusal({3, 4, 5, "10"}),
        race->gate().reopenBetting(),
    };
    for (const std::string& refusal : refusals) EXPECT_NE(refusal.find(finish), std::string::npos) << refusal;
    EXPECT_NE(race->night().finishInterrupted(), "");
    EXPECT_EQ(race->gate().raceNumber(), 2);
    EXPECT_TRUE(race->night().recordedRaces().front().calledOff);
    expectTheNightAddsUp("a call-off finished");
}

// The phase cannot be lost or edited away: a Night missing after the off,
// edited back to BETTING, of another night or of a race already past is
// checked against its backup and the record, and the operator told; the
// betting is never reopened by it.
TEST_F(FilesNight, ANightFileLostOrOutOfPlaceNeverReopensTheBetting)
{
    const std::string other = "3,\"20261201200000-another-night\",\"BETTING\"\r\n";
    std::string earlier; // race 1's Night, once it was official
    const struct {
        const char* what;
        std::function<void(TempFolder&, const std::string& night)> damage;
    } cases[] = {
        {"missing", [](auto& f, const std::string&) { std::filesystem::remove(f.path() + "Night"); }},
        {"edited from CLOSED to BETTING",
         [](auto& f, const std::string& night) {
             std::string edited = night;
             edited.replace(edited.find("CLOSED"), 6, "BETTING");
             f.write("Night", edited);
         }},
        {"another night's race 3", [&](auto& f, const std::string&) { f.write("Night", other); }},
        {"an earlier race of this night", [&](auto& f, const std::string&) { f.write("Night", earlier); }},
    };
    for (const auto& c : cases) {
        fresh();
        reach(Stage::Paid);
        earlier = folder->read("Night");
        race->night().commitNextRace();
        race->openForBetting();
        race->settlement().settle({3, 4, 5, "10"});
        race->night().commitNextRace();
        reach(Stage::Closed);
        const RaceInProgress closed = race->gate().inProgress();
        ASSERT_EQ(closed.race.number, 3);
        c.damage(*folder, folder->read("Night"));
        restart();
        EXPECT_EQ(race->gate().inProgress(), closed) << c.what;
        EXPECT_NE(race->desk().placeBet(6, Win, 2).refusal.find("closed"), std::string::npos) << c.what;
        EXPECT_EQ(race->night().recordedRaces().size(), 2u) << c.what;
        EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const std::string& t) {
            return t.find("The Night file") != std::string::npos;
        })) << c.what;
        expectTheNightAddsUp(c.what);
    }
}

TEST_F(FilesNight, AResultOrPaymentsOfAnotherRaceIsKeptAsideAndNeverStopsTheRace)
{
    // Copied in from another night (the same race number, another stamp) or
    // left from another race, with or without a backup of this race.
    const std::string otherNight = "1,\"20251231-200000.1-other\",";
    struct Case {
        const char* what;
        Stage stage;
        std::function<void(TempFolder&)> apply;
        const char* keptAs;
        bool smithPaid;          // the race's own files say SMITH-JOHN was paid
        const char* backupOffer; // what Use Backup Files then says, or null when it is not offered
    };
    const Case cases[] = {
        {"another night's Payments, no backup", Stage::Official,
         [&](TempFolder& f) { f.write("Payments", otherNight + "1,\"SMITH-JOHN\",21.6,\"2025-12-31 20:30\"\r\n"); },
         "Payments.other", false, nullptr},
        {"another race's Payments and Paymentsbackup", Stage::Official,
         [&](TempFolder& f) {
             const std::string foreign = "4,\"20261215-190000.4-x\",1,\"SMITH-JOHN\",21.6,\"2026-12-15 20:30\"\r\n";
             f.write("Payments", foreign);
             f.write("Paymentsbackup", foreign);
         },
         "Paymentsbackup.other", false, nullptr},
        {"another race's Payments, this race's backup", Stage::Paid,
         [](TempFolder& f) {
             f.write("Payments", "4,\"20261215-190000.4-x\",3,\"BROWN-ANN\",9.5,\"2026-12-15 20:30\"\r\n");
         },
         "Payments.other", true, "Results and Payments replaced with their backup files"},
        {"another night's Results, no backup", Stage::Official,
         [&](TempFolder& f) {
             f.write("Results", otherNight + "6,7,8,\"10\"\r\n");
             std::filesystem::remove(f.path() + "Resultsbackup");
         },
         "Results.other", false, nullptr},
    };
    for (const Case& c : cases) {
        fresh();
        reach(c.stage);
        c.apply(*folder);
        restart();
        const std::vector<std::string> notices = race->recovery().takeNotices();
        EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [&](const std::string& n) {
            return n.find(c.keptAs) != std::string::npos && n.find("not of race 1") != std::string::npos;
        })) << c.what;
        EXPECT_TRUE(folder->exists(c.keptAs)) << c.what;
        race->openForBetting();
        if (c.backupOffer) {
            ASSERT_TRUE(race->settlement().settlementBackupHelps()) << c.what;
            EXPECT_EQ(race->restoreSettlement(), c.backupOffer) << c.what;
        }
        EXPECT_FALSE(race->settlement().settlementBackupHelps()) << c.what;
        EXPECT_EQ(race->settlement().settleRefusal({3, 4, 5, "10"}), "") << c.what;
        race->settlement().settle({3, 4, 5, "10"});
        const WinnerPaid smith = race->settlement().payWinner("SMITH-JOHN");
        EXPECT_EQ(static_cast<bool>(smith.payment), !c.smithPaid) << c.what << ": " << smith.refusal;
        EXPECT_TRUE(race->settlement().payWinner("BROWN-ANN").payment) << c.what;
        expectTheNightAddsUp(c.what);
    }
}

TEST_F(FilesNight, UseBackupFilesOnTheResultIsOfferedOnlyWhereItHelps)
{
    // A backup that is missing cannot put Payments right: offering it would
    // say "replaced" and leave the race stuck.
    fresh();
    reach(Stage::Paid);
    folder->write("Payments", "garbage,\r\n" + folder->read("Payments"));
    std::filesystem::remove(folder->path() + "Paymentsbackup");
    restart();
    race->openForBetting();
    EXPECT_NE(race->settlement().settlementProblem(), "");
    EXPECT_FALSE(race->settlement().settlementBackupHelps());
    // Only Resultsbackup there: what is said names what was replaced.
    fresh();
    reach(Stage::Paid);
    folder->write("Results", "3,4,\"x");
    restart();
    std::filesystem::remove(folder->path() + "Paymentsbackup");
    race->openForBetting();
    ASSERT_TRUE(race->settlement().settlementBackupHelps());
    EXPECT_EQ(race->restoreSettlement(),
              "Results replaced with Resultsbackup; there is no Paymentsbackup, so Payments was left as it was");
    EXPECT_EQ(race->settlement().settlementProblem(), "");
}

TEST_F(FilesNight, ADamagedBetsRefusesEveryBetAndRefundPlainlyUntilItIsWhole)
{
    // Said as what it is (which record, and what puts it right), never as a
    // bare error number, and nothing is written after the damage.
    struct Case {
        const char* what;
        bool backupWhole;
        const char* remedy;
    };
    const Case cases[] = {
        {"Betsbackup whole", true, "Use Backup Files on the main menu replaces Bets with Betsbackup"},
        {"Betsbackup damaged too", false, "Betsbackup cannot repair it either"},
    };
    for (const Case& c : cases) {
        fresh();
        reach(Stage::Betting);
        const std::string whole = folder->read("Bets");
        const std::string damaged = whole + "2,4,1,abc\r\n";
        folder->write("Bets", damaged);
        if (!c.backupWhole) folder->write("Betsbackup", damaged);
        restart();
        try {
            race->openForBetting();
            ADD_FAILURE() << c.what << ": a damaged Bets was opened for betting";
        } catch (const FileError& e) {
            EXPECT_NE(e.description.find("Record 5 of the Bets file cannot be read"), std::string::npos)
                << c.what << ": " << e.description;
            EXPECT_NE(e.description.find(c.remedy), std::string::npos) << c.what << ": " << e.description;
        }
        race->desk().startTurn("JONES-MARY");
        const PlacedBet placed = race->desk().placeBet(4, Win, 5);
        EXPECT_EQ(placed.outcome, PlacedBet::Outcome::Refused) << c.what;
        EXPECT_NE(placed.refusal.find(c.remedy), std::string::npos) << c.what << ": " << placed.refusal;
        for (const auto act :
             {PhaseGate::Act::ClearPriorBet, PhaseGate::Act::Scratch, PhaseGate::Act::DeleteBettorWithBets})
            EXPECT_NE(race->gate().refusal(act).find("cannot be read"), std::string::npos) << c.what;
        EXPECT_EQ(folder->read("Bets"), damaged) << c.what;
        if (!c.backupWhole) continue;
        EXPECT_EQ(race->restoreFromBackup(Race::Backup::Bets), "");
        race->openForBetting();
        EXPECT_EQ(race->desk().placeBet(4, Win, 5).outcome, PlacedBet::Outcome::Placed) << c.what;
        race->desk().payTurn();
        EXPECT_EQ(folder->read("Bets"), whole + "2,4,1,5\r\n") << c.what;
    }
}

TEST_F(FilesNight, ALateWinnersPaymentLostFromTheRecordIsPutBackNeverPaidAgain)
{
    struct Damage {
        const char* what;
        std::function<void(const std::string& recordFolder)> damage;
        const char* told; // what the restart says
    };
    const auto cutLastLine = [](const std::string& text) {
        const std::size_t end = text.rfind('\n', text.size() - 2);
        return end == std::string::npos ? std::string() : text.substr(0, end + 1);
    };
    const Damage damages[] = {
        {"Payments lost its last line",
         [&](const std::string& f) { folder->write(f + "Payments", cutLastLine(folder->read(f + "Payments"))); },
         "had lost"},
        {"Payments emptied", [&](const std::string& f) { folder->write(f + "Payments", ""); }, "had lost"},
        {"Payments removed", [&](const std::string& f) { std::filesystem::remove(folder->path() + f + "Payments"); },
         "had lost"},
        {"Payments of another race put in its place",
         [&](const std::string& f) {
             folder->write(f + "Payments", "7,\"20261201 190000\",1,\"SMITH-JOHN\",12.5,\"2026-12-01 19:30\"\r\n");
         },
         "had lost"},
        {"a kill before the backup",
         [&](const std::string& f) {
             folder->write(f + "Paymentsbackup", cutLastLine(folder->read(f + "Paymentsbackup")));
         },
         "just before the program stopped"},
    };
    for (const Damage& d : damages) {
        fresh();
        reach(Stage::Paid);
        race->night().commitNextRace();
        const RecordedRace race1 = race->night().recordedRaces().at(0);
        ASSERT_TRUE(race->settlement().payLateWinner(race1.race, "BROWN-ANN").payment) << d.what;
        race->settlement().paymentShown();
        const RaceBook paid = race->night().recordedRaces().at(0).book();
        const std::string recordFolder = race1.folder.substr(folder->path().size());
        d.damage(recordFolder);
        restart();
        const std::vector<std::string> notices = race->recovery().takeNotices();
        EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [&](const std::string& n) {
            return n.find("BROWN-ANN") != std::string::npos && n.find(d.told) != std::string::npos;
        })) << d.what;
        EXPECT_TRUE(race->settlement().racesOwingWinners().empty()) << d.what;
        EXPECT_NE(race->settlement().payLateWinner(race1.race, "BROWN-ANN").refusal.find("was paid"), std::string::npos)
            << d.what;
        const RaceBook after = race->night().recordedRaces().at(0).book();
        EXPECT_EQ(after.paid, paid.paid) << d.what;
        EXPECT_EQ(folder->read(recordFolder + "Payments"), folder->read(recordFolder + "Paymentsbackup")) << d.what;
        expectTheNightAddsUp(d.what);
        restart();
        EXPECT_TRUE(race->recovery().takeNotices().empty()) << d.what << ": told again";
    }
}

// The receipts' count lost (damaged, or gone) numbers on from the night's
// receipts: no number is given twice, so no scan finds another's bettor.
TEST_F(FilesScanning, ALostReceiptCountNeverNumbersAReceiptTwice)
{
    turn("SMITH-JOHN", {{3, Win, 10}});
    turn("JONES-MARY", {{4, Win, 10}});
    // Damaged, emptied, removed.
    for (const char* count : {"not a number\r\n", "", static_cast<const char*>(nullptr)}) {
        if (count)
            folder->write("Receipts", count);
        else
            std::filesystem::remove(folder->path() + "Receipts");
        turn("BROWN-ANN", {{5, Show, 2}});
    }
    std::vector<int> numbers;
    for (const KeptReceipt& r : race->store().readReceipts().receipts) numbers.push_back(r.number);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(race->receipts().scan(serialOf("SMITH-JOHN")).receipt.name, "SMITH-JOHN");
}

// Initialize Files that clears the night keeps its receipts with it: the
// next night draws a number of its own, and a receipt of the night before
// reads as another night's.
TEST_F(FilesScanning, ANightClearedTakesItsReceiptsWithIt)
{
    int drawn = 100;
    race->setNightNumbers([&] { return ++drawn; });
    turn("SMITH-JOHN", {{3, Win, 10}});
    const std::string lastNight = serialOf("SMITH-JOHN");
    race->openForBetting();
    race->settlement().settle({3, 4, 5, "10"});
    ASSERT_TRUE(race->settlement().payWinner("SMITH-JOHN").payment);
    ASSERT_EQ(race->night().planNextRace().refusal, "");
    race->night().commitNextRace();
    NightRecord::FilesToClear clear;
    clear.bets = clear.night = true;
    race->night().initializeFiles(clear);
    EXPECT_EQ(scanned(lastNight), Outcome::OtherNight);
    turn("SMITH-JOHN", {{4, Win, 10}});
    const std::string tonight = serialOf("SMITH-JOHN");
    EXPECT_EQ(readSerial(tonight).serial.night, 102);
    EXPECT_EQ(scanned(tonight), Outcome::NotOfficial);
    EXPECT_EQ(scanned(lastNight), Outcome::OtherNight);
}

TEST_F(FilesNight, PayingStopsWhenResultsOrPaymentsCannotBeTrusted)
{
    const struct {
        const char* damage;
        std::function<void(TempFolder&)> apply;
        const char* says;
    } cases[] = {
        {"Results missing", [](TempFolder& f) { std::filesystem::remove(f.path() + "Results"); }, "missing"},
        {"Results damaged", [](TempFolder& f) { f.write("Results", "3,4,\"x"); }, "damaged"},
        // A file of another race is moved aside at the start: what is left
        // is this race's files with one missing.
        {"Results of another race",
         [](TempFolder& f) { f.write("Results", "7,\"20260101-000000.1-x\",3,4,5,\"10\"\r\n"); }, "missing"},
        {"Payments damaged in the middle",
         [](TempFolder& f) {
             const std::string p = f.read("Payments");
             f.write("Payments", "garbage,\r\n" + p);
         },
         "cannot be read whole"},
        {"Payments missing", [](TempFolder& f) { std::filesystem::remove(f.path() + "Payments"); }, "fewer payments"},
        {"Payments of another race",
         [](TempFolder& f) { f.write("Payments", "7,\"other\",2,\"JONES-MARY\",3,\"2026-12-15 20:00\"\r\n"); },
         "fewer payments"},
    };
    for (const auto& c : cases) {
        fresh();
        reach(Stage::Paid);
        c.apply(*folder);
        restart();
        race->openForBetting();
        const std::string refused = race->settlement().settleRefusal({3, 4, 5, "10"});
        EXPECT_NE(refused.find(c.says), std::string::npos) << c.damage << ": " << refused;
        EXPECT_THROW(race->settlement().settle({3, 4, 5, "10"}), FileError) << c.damage;
        const WinnerPaid again = race->settlement().payWinner("SMITH-JOHN");
        EXPECT_FALSE(again.payment) << c.damage;
        EXPECT_NE(again.refusal.find(c.says), std::string::npos) << c.damage << ": " << again.refusal;
        EXPECT_NE(race->night().planNextRace().refusal, "") << c.damage;
        EXPECT_NE(race->night().planClearAll().refusal, "") << c.damage;
        // The backups bring the race back, with the payment made.
        ASSERT_TRUE(race->settlement().settlementBackupHelps()) << c.damage;
        EXPECT_EQ(race->restoreSettlement(), "Results and Payments replaced with their backup files") << c.damage;
        race->settlement().settle({3, 4, 5, "10"});
        EXPECT_NE(race->settlement().payWinner("SMITH-JOHN").refusal.find("was paid"), std::string::npos) << c.damage;
        EXPECT_TRUE(race->settlement().payWinner("BROWN-ANN").payment) << c.damage;
        expectTheNightAddsUp(c.damage);
    }
}

TEST_F(FilesNight, APaymentCutOffBeforeItsBackupIsCaughtUpAtTheNextStart)
{
    reach(Stage::Paid);
    const std::string payments = folder->read("Payments");
    folder->write("Paymentsbackup", "");
    restart();
    EXPECT_EQ(folder->read("Paymentsbackup"), payments);
    // The screen may never have shown the payment: it is told, once.
    const std::vector<std::string> notices = race->recovery().takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("SMITH-JOHN"), std::string::npos) << notices[0];
    restart();
    EXPECT_TRUE(race->recovery().takeNotices().empty());
}

TEST_F(FilesNight, TheBooksCheckFailsWhenAPaymentIsNotTheWinnersShare)
{
    // A payment written past the pay screen (a file edited, a bug): the
    // book's two sides are figured apart, so the race no longer adds up.
    // (The hall's server refuses such a payment before it is kept.)
    struct Case {
        const char* what;
        int bettor;   // 1 is SMITH-JOHN, a winner; 2 JONES-MARY, who won nothing
        double extra; // paid beyond the winner's share (all of it for a non-winner)
        bool addsUp;
    };
    const Case cases[] = {
        {"the winner's share", 1, 0, true},
        {"more than the share", 1, 995, false},
        {"a cent short", 1, -0.01, false},
        {"a bettor who won nothing", 2, 5, false},
    };
    for (const Case& c : cases) {
        fresh();
        reach(Stage::Official);
        const RaceBook owing = race->night().currentBook();
        ASSERT_TRUE(owing.addsUp()) << owing.discrepancy();
        ASSERT_EQ(owing.owedWinners.at(0).name, "SMITH-JOHN");
        const double amount = c.bettor == 1 ? owing.owedWinners[0].amount + c.extra : c.extra;
        Payment payment{race->gate().inProgress().race, c.bettor, c.bettor == 1 ? "SMITH-JOHN" : "JONES-MARY", amount,
                        "2026-12-15 21:04"};
        race->store().appendPayment(payment, {3, 4, 5, "10"});
        const RaceBook book = race->night().currentBook();
        EXPECT_EQ(book.addsUp(), c.addsUp) << c.what;
        if (c.addsUp) continue;
        EXPECT_NE(book.discrepancy().find("Race 1 does not add up"), std::string::npos) << c.what;
        const Document report = race->night().nightReport();
        EXPECT_NE(std::find_if(report.begin(), report.end(),
                               [](const std::string& l) { return l.find("does not add up") != std::string::npos; }),
                  report.end())
            << c.what;
    }
}

// A scratch keeps the backup in step: Use Backup Files never brings the
// horse back, nor, after the off, changes the card at all.
TEST_F(FilesNight, UseBackupFilesNeverBringsAScratchedHorseBackAfterTheOff)
{
    reach(Stage::Betting);
    race->card().openCard();
    std::vector<HorseRow> rows;
    for (int p = 1; p <= PostCount; ++p) rows.push_back(race->state().horseTable(p));
    const RefundPlan plan = race->card().planScratch(rows, 4);
    ASSERT_EQ(plan.refusal, "");
    ASSERT_FALSE(race->card().commitScratch(plan).failure);
    EXPECT_EQ(readList("Horsesbackup"), readList("Horses"));
    ASSERT_EQ(race->gate().closeBetting(), "");
    // An older backup, as a scratch used to leave it.
    writeList("Horsesbackup", racetest::card());
    const std::string scratched = readList("Horses");
    // Refused: the backup would add a horse after the off. (A shared night
    // has no backup in a desk's folder to use at all.)
    const std::string refused = race->restoreFromBackup(Race::Backup::Horses);
    EXPECT_NE(refused.find("post 4 (a horse added)"), std::string::npos) << refused;
    EXPECT_EQ(readList("Horses"), scratched);
}

// An intent is carried out only over the race it began from: one of another
// folder or night, one left from a race already past, one edited by hand, is
// kept aside and told, and the race in progress keeps its bets and number.
TEST_F(FilesNight, AnIntentOfAnotherRaceIsKeptAsideNeverCarriedOut)
{
    reach(Stage::Paid);
    const RaceIdentity one = race->gate().inProgress().race;
    race->night().commitNextRace();
    const RaceIdentity two = race->gate().inProgress().race;
    race->openForBetting();
    race->settlement().settle({3, 4, 5, "10"});
    race->night().commitNextRace(); // race 2 had no money on it
    const RaceIdentity three = race->gate().inProgress().race;
    turn("JONES-MARY", {{2, Win, 4}});
    const std::vector<BetRecord> bets = race->store().readBets().records;
    ASSERT_FALSE(bets.empty());
    auto initialize = [&](RaceIdentity from) {
        Transition t = Transition::between(Transition::Kind::Initialize, from, {1, "elsewhere-new"});
        t.clearBets = t.clearNight = true;
        t.kept = "Kept 2026-12-01 20.00.00";
        return t;
    };
    const struct {
        const char* what;
        Transition intent;
    } cases[] = {
        {"Next Race of another folder's race 3",
         Transition::between(Transition::Kind::NextRace, {3, "elsewhere"}, {4, "elsewhere-4"})},
        {"Initialize Files of another folder", initialize({3, "elsewhere"})},
        {"this night's own Next Race of race 1", Transition::between(Transition::Kind::NextRace, one, two)},
        {"a race called off, edited to this race's number",
         Transition::between(Transition::Kind::CallOff, {3, two.stamp}, {4, "edited"})},
    };
    for (const auto& c : cases) {
        folder->write("Transition", transitionRecord(c.intent));
        restart();
        EXPECT_EQ(race->store().readBets().records, bets) << c.what;
        EXPECT_EQ(race->gate().inProgress().race, three) << c.what;
        EXPECT_EQ(race->night().recordedRaces().size(), 2u) << c.what;
        EXPECT_FALSE(folder->exists("Transition")) << c.what;
        EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const std::string& t) {
            return t.find("Nothing was done from it") != std::string::npos;
        })) << c.what;
        expectTheNightAddsUp(c.what);
    }
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder->path()))
        kept += entry.path().filename().string().rfind("Transition.other", 0) == 0;
    EXPECT_EQ(kept, 4);
}

// A power cut can bring back the intent of a Next Race that was finished
// (its removal not yet on disk): the next start must not empty the bets the
// new race has taken since.
TEST_F(FilesNight, AFinishedNextRaceThatComesBackLeavesTheNewRaceAlone)
{
    reach(Stage::Paid);
    const RaceIdentity from = race->gate().inProgress().race;
    race->night().commitNextRace();
    const RaceIdentity to = race->gate().inProgress().race;
    turn("JONES-MARY", {{2, Win, 4}});
    const std::vector<BetRecord> bets = race->store().readBets().records;
    ASSERT_FALSE(bets.empty());
    folder->write("Transition", transitionRecord(Transition::between(Transition::Kind::NextRace, from, to)));
    restart();
    EXPECT_EQ(race->store().readBets().records, bets);
    EXPECT_EQ(race->gate().raceNumber(), 2);
    EXPECT_FALSE(folder->exists("Transition"));
    expectTheNightAddsUp("an old intent back");
}
