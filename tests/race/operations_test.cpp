// The race's operations on a small race in a folder of its own: what each
// writes, refuses and reports when a file is damaged.

#include "../core/tempfolder.h"

#include "core/money.h"
#include "desk/race.h"

#include "printing/receiptserial.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

using namespace stridemark;

namespace {

std::string card(const std::string& damageAtPost5 = "")
{
    std::string text;
    for (int p = 1; p <= PostCount; ++p) {
        const std::string pool = p == 5 && !damageAtPost5.empty() ? damageAtPost5 : "0";
        text += "\"" + std::to_string(p) + "\",\"" + pool + "\",\"" + std::to_string(p) + " \",\"HORSE " +
                std::to_string(p) + "\"\r\n";
    }
    return text;
}

class Operations : public ::testing::Test {
protected:
    TempFolder folder;
    Race race{folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); }};

    void SetUp() override
    {
        race.setDataDir(folder.path());
        folder.write("Horses", card());
        folder.write("Bettors", "1,\"SMITH-JOHN\"\r\n2,\"JONES-MARY\"\r\n");
    }
    void bets(const std::string& text)
    {
        folder.write("Bets", text);
        folder.write("Betsbackup", text);
    }
    std::vector<HorseRow> cardRows() const
    {
        std::vector<HorseRow> rows;
        for (int p = 1; p <= PostCount; ++p) rows.push_back(race.state().horseTable(p));
        return rows;
    }
    // The code of the failure of an operation, 0 when it went through.
    template <typename Operation> int failure(Operation op)
    {
        try {
            op();
        } catch (const FileError& e) {
            return e.code;
        }
        return 0;
    }
};

// A damaged record after the bets on the scratched horse: the refund would
// miss the $7 bet beyond it, so nothing is refunded, written or printed.
TEST_F(Operations, RefundsStopOnALedgerThatCannotBeReadWhole)
{
    const std::string damaged = "1,3,1,5\r\n2,3,2,abc\r\n2,3,1,7\r\n";
    const struct {
        const char* what;
        std::function<void(Race&, const std::vector<HorseRow>&)> plan;
    } refunds[] = {
        {"scratch", [](Race& r, const std::vector<HorseRow>& c) { r.card().planScratch(c, 3); }},
        {"delete a bettor", [](Race& r, const std::vector<HorseRow>&) { r.roster().planBettorDelete("JONES-MARY"); }},
        {"clear all bets", [](Race& r, const std::vector<HorseRow>&) { r.night().planClearAll(); }},
        {"settle",
         [](Race& r, const std::vector<HorseRow>&) {
             r.settlement().settle({3, 1, 2, "0"});
         }},
    };
    for (const auto& refund : refunds) {
        bets(damaged);
        race.roster().openRoster();
        ASSERT_EQ(race.card().openCard(), "");
        const std::vector<HorseRow> rows = cardRows();
        EXPECT_EQ(failure([&] { refund.plan(race, rows); }), errc::TypeMismatch) << refund.what;
        EXPECT_EQ(folder.read("Bets"), damaged) << refund.what;
        EXPECT_EQ(folder.read("Betsbackup"), damaged) << refund.what;
        EXPECT_EQ(folder.read("Horses"), card()) << refund.what;
    }
}

TEST(ScratchBySaddle, TheHorseIsFoundByTheNumberItWearsNotItsPost)
{
    // A coupled entry: 1 and 1A, so from post 3 on the saddle numbers are
    // one behind the posts.
    std::vector<HorseRow> card;
    const char* saddles[] = {"1 ", "1A", "2 ", "3 ", "4 ", "5 ", "6 "};
    for (int post = 1; post <= PostCount; ++post) {
        const bool runs = post <= 7;
        card.push_back({std::to_string(post), post <= 2 ? "1" : "0", runs ? saddles[post - 1] : "  ",
                        runs ? "HORSE " + std::to_string(post) : " "});
    }
    const struct {
        const char* typed;
        int post;
    } cases[] = {{"6", 7}, {"1A", 2}, {"1a", 2}, {" 2 ", 3}, {"7", 0}, {"", 0}, {"1B", 0}};
    for (const auto& c : cases) EXPECT_EQ(RaceCard::postWearing(card, c.typed), c.post) << c.typed;
    EXPECT_EQ(RaceCard::horseTitle(card[6]), "6 - HORSE 7");
}

TEST_F(Operations, ScratchRefundsEveryBetOnThePostAndEmptiesItsRow)
{
    bets("1,3,1,5\r\n2,3,2,4\r\n1,4,1,2\r\n2,3,1,7\r\n");
    ASSERT_EQ(race.card().openCard(), "");
    const RefundPlan plan = race.card().planScratch(cardRows(), 3);
    EXPECT_EQ(plan.document, (Document{"RACE 1  REFUND BETS ON 3 - HORSE 3", " ", "Bettor Name                  Amount",
                                       " ", "SMITH-JOHN                  $5.00", "JONES-MARY                  $11.00",
                                       " ", "TOTAL REFUNDED $16.00"}));
    const Committed done = race.card().commitScratch(plan);
    EXPECT_FALSE(done.failure);
    const std::string minus = "1,3,1,-5\r\n2,3,2,-4\r\n2,3,1,-7\r\n";
    EXPECT_EQ(folder.read("Bets"), "1,3,1,5\r\n2,3,2,4\r\n1,4,1,2\r\n2,3,1,7\r\n" + minus);
    EXPECT_EQ(folder.read("Betsbackup"), folder.read("Bets"));
    EXPECT_EQ(race.state().horseTable(3).name, "");
    EXPECT_EQ(race.state().horseTotals(3).total, 0);
    EXPECT_EQ(race.state().horseTotals(RaceTotalRow).total, 2);
}

// Listeners hear every change to the money, a cleared prior bet included,
// so the odds on the horse buttons follow it.
TEST_F(Operations, ListenersHearEveryChangeOfTheMoney)
{
    struct Counter : RaceListener {
        int money = 0;
        void moneyChanged() override { ++money; }
    } counter;
    race.addListener(&counter);
    bets("1,3,1,10\r\n2,4,1,10\r\n");
    race.openForBetting();
    EXPECT_EQ(race.state().horseTotals(3).odds, " 2/ 1");
    race.desk().startTurn("SMITH-JOHN");
    const int before = counter.money;
    const ClearedBet cleared = race.desk().clearPriorBet(0);
    EXPECT_EQ(cleared.outcome, ClearedBet::Outcome::Cleared);
    EXPECT_EQ(counter.money, before + 1);
    EXPECT_EQ(race.state().horseTotals(3).odds, "");
    EXPECT_EQ(race.state().horseTotals(4).odds, " 1/ 1");
    EXPECT_EQ(folder.read("Bets"), "1,3,1,10\r\n2,4,1,10\r\n1,3,1,-10\r\n");
    race.removeListener(&counter);
}

// A missing Horses file is a new race (silent); a damaged one is kept beside
// it, the card recovered from what could be read, and the operator told.
TEST_F(Operations, DamagedCardIsKeptAndRecoveredWithANotice)
{
    const struct {
        const char* what;
        std::string horses; // empty: no Horses file
        bool notice;
        int postsRead;
    } cases[] = {
        {"missing", "", false, 0},
        {"a letter for a pool on post 5", card("X"), true, 4},
        {"cut after post 5", card().substr(0, card().find("\"6\"")), true, 5},
        {"whole", card(), false, 21},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(folder.path() + "Horses");
        std::filesystem::remove(folder.path() + "Horses.damaged");
        if (!c.horses.empty()) folder.write("Horses", c.horses);
        const std::string notice = race.card().openCard();
        EXPECT_EQ(!notice.empty(), c.notice) << c.what;
        EXPECT_EQ(folder.exists("Horses.damaged"), c.notice) << c.what;
        if (c.notice) {
            EXPECT_EQ(folder.read("Horses.damaged"), c.horses) << c.what;
            EXPECT_NE(notice.find("Horsesbackup"), std::string::npos) << c.what;
        }
        for (int p = 1; p <= PostCount; ++p) {
            const std::string expected = p <= c.postsRead ? "HORSE " + std::to_string(p) : " ";
            EXPECT_EQ(race.state().horseTable(p).name, expected) << c.what << " post " << p;
        }
        EXPECT_TRUE(folder.exists("Horses")) << c.what;
        // Saving the card read from a damaged file leaves the backup that
        // could bring it back as it was.
        folder.write("Horsesbackup", card());
        ASSERT_EQ(race.card().updateCard(cardRows()).badPool, 0) << c.what;
        EXPECT_EQ(folder.read("Horsesbackup") == card(), c.notice || c.what == std::string("whole")) << c.what;
        EXPECT_EQ(race.recovery().takeNotices().size(), c.notice ? 1u : 0u) << c.what;
    }
}

TEST_F(Operations, ClearAllIsAPlanThenACommit)
{
    bets("1,3,1,5\r\n2,4,2,2\r\n");
    const ClearAllPlan plan = race.night().planClearAll();
    ASSERT_FALSE(plan.alreadyCleared);
    EXPECT_EQ(plan.document.back(), "TOTAL BETS $7.00");
    EXPECT_TRUE(folder.exists("Bets")); // planning writes nothing
    EXPECT_FALSE(race.night().commitClearAll().failure);
    EXPECT_FALSE(folder.exists("Bets"));
    EXPECT_FALSE(folder.exists("Betsbackup"));
    EXPECT_TRUE(race.night().planClearAll().alreadyCleared);
}

// A rewrite that does not reach the disk, or cannot take the old file's
// place, is reported; the old roster and card stay whole.
TEST_F(Operations, FailedRewriteIsReportedAndKeepsTheOldFile)
{
    struct Failing : FileSystemCalls {
        enum Step { Write, Sync, Rename } step;
        explicit Failing(Step s) : step(s) {}
        long write(int fd, const char* data, std::size_t size) override
        {
            if (step != Write) return FileSystemCalls::write(fd, data, size);
            errno = ENOSPC;
            return -1;
        }
        int sync(int fd, bool dataOnly) override
        {
            if (step != Sync || dataOnly) return FileSystemCalls::sync(fd, dataOnly);
            errno = EIO;
            return -1;
        }
        int rename(const char* from, const char* to) override
        {
            if (step != Rename) return FileSystemCalls::rename(from, to);
            errno = EXDEV;
            return -1;
        }
    };
    const struct {
        const char* what;
        Failing::Step step;
        int code;
    } cases[] = {{"disk full", Failing::Write, errc::DiskFull},
                 {"sync fails", Failing::Sync, 57},
                 {"rename fails", Failing::Rename, 57}};
    for (const auto& c : cases) {
        race.roster().openRoster();
        ASSERT_TRUE(race.roster().addBettor(std::string("BROWN-") + c.what).added);
        const std::string roster = folder.read("Bettors"); // saved as it was added
        Failing failing(c.step);
        race.channels().useCalls(&failing);
        FileOp step = FileOp::None;
        try {
            race.roster().saveRoster();
        } catch (const FileError& e) {
            EXPECT_EQ(e.code, c.code) << c.what;
            step = e.op;
        }
        EXPECT_EQ(step, FileOp::BettorsWrite) << c.what;
        EXPECT_EQ(folder.read("Bettors"), roster) << c.what;
        EXPECT_FALSE(folder.exists("Bettors.new")) << c.what;

        ASSERT_EQ(race.card().openCard(), "");
        std::vector<HorseRow> rows = cardRows();
        rows[0].name = "CHANGED";
        EXPECT_NE(failure([&] { race.card().updateCard(rows); }), 0) << c.what;
        EXPECT_EQ(folder.read("Horses"), card()) << c.what;
        race.channels().useCalls(nullptr);
    }
}

} // namespace

// A damaged Bettors file: what could be read is saved to Bettors alone; the
// backup that can bring the roster back is left as it was, and the damaged
// file is kept beside it.
TEST_F(Operations, DamagedRosterNeverOverwritesItsBackup)
{
    const std::string backup = "1,\"SMITH-JOHN\"\r\n2,\"JONES-MARY\"\r\n3,\"BROWN-ANN\"\r\n";
    for (const std::string& damaged : {std::string("1,\"SMITH-JOHN\"\r\n2,"), std::string("garbage\r\n")}) {
        folder.write("Bettors", damaged);
        folder.write("Bettorsbackup", backup);
        EXPECT_NE(failure([&] { race.roster().openRoster(); }), 0);
        race.roster().saveRoster();
        EXPECT_EQ(folder.read("Bettorsbackup"), backup);
        EXPECT_EQ(folder.read("Bettors.damaged"), damaged);
        const std::vector<std::string> notices = race.recovery().takeNotices();
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_NE(notices[1].find("Bettorsbackup was left as it was"), std::string::npos);
    }
    // Read whole again, the roster is saved to both files.
    folder.write("Bettors", backup);
    race.roster().openRoster();
    race.roster().saveRoster();
    EXPECT_EQ(folder.read("Bettorsbackup"), backup);
}

// A missing Bets file is never answered by emptying a backup that holds bets:
// restored from it, or started afresh with the old backup kept aside.
TEST_F(Operations, MissingBetsFileKeepsTheBackupsBets)
{
    const std::string held = "1,3,1,10\r\n2,4,2,5.5\r\n";
    folder.write("Betsbackup", held);
    std::filesystem::remove(folder.path() + "Bets");
    const std::optional<LostBets> lost = race.recovery().lostBets();
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->records, 2);
    EXPECT_DOUBLE_EQ(lost->money, 15.5);
    race.recovery().recoverLostBets(true);
    EXPECT_EQ(folder.read("Bets"), held);
    EXPECT_FALSE(race.recovery().lostBets());

    std::filesystem::remove(folder.path() + "Bets");
    race.recovery().recoverLostBets(false);
    EXPECT_EQ(folder.read("Bets"), "");
    EXPECT_EQ(folder.read("Betsbackup"), "");
    EXPECT_EQ(folder.read("Betsbackup.old"), held);

    // Even a screen that never asks cannot empty it: opening for betting
    // starts afresh beside a kept copy.
    folder.write("Betsbackup", held);
    std::filesystem::remove(folder.path() + "Bets");
    race.openForBetting();
    EXPECT_EQ(folder.read("Betsbackup.old2"), held);
}

// A last record without its line end was never acknowledged: it is cut off
// (kept in Bets.torn) before the next bet, which would otherwise be glued on.
TEST_F(Operations, TornLastRecordIsCutOffBeforeTheNextBet)
{
    const struct {
        const char* what;
        std::string bets, backup, torn;
    } cases[] = {
        {"Bets without its last line end", "1,3,1,10\r\n1,5,1,7", "1,3,1,10\r\n", "1,5,1,7"},
        {"Bets with half a line end", "1,3,1,10\r\n1,5,1,7\r", "1,3,1,10\r\n", "1,5,1,7\r"},
        {"half a record in Betsbackup", "1,3,1,10\r\n", "1,3,1,10\r\n1,", ""},
    };
    for (const auto& k : cases) {
        folder.write("Bets", k.bets);
        folder.write("Betsbackup", k.backup);
        std::filesystem::remove(folder.path() + "Bets.torn");
        race.closeFiles();
        race.ledger().checkBetsAtStart();
        EXPECT_EQ(race.recovery().takeNotices().size(), 1u) << k.what;
        race.openForBetting();
        EXPECT_TRUE(race.recovery().takeNotices().empty()) << k.what << ": told twice";
        race.desk().startTurn("SMITH-JOHN");
        ASSERT_EQ(race.desk().placeBet(2, Win, 5).outcome, PlacedBet::Outcome::Placed) << k.what;
        EXPECT_EQ(folder.read("Bets"), "1,3,1,10\r\n1,2,1,5\r\n") << k.what;
        EXPECT_EQ(folder.read("Betsbackup"), "1,3,1,10\r\n1,2,1,5\r\n") << k.what;
        if (!k.torn.empty()) {
            EXPECT_EQ(folder.read("Bets.torn"), k.torn) << k.what;
        }
        race.desk().payTurn();
    }
}

// The turn's bets survive a restart until they are paid for or cleared.
TEST_F(Operations, UnpaidTurnIsOfferedAfterARestartUntilPaidOrCleared)
{
    bets("2,3,1,10\r\n");
    race.ledger().checkBetsAtStart();
    race.openForBetting();
    race.desk().startTurn("SMITH-JOHN");
    race.desk().placeBet(4, Board, 2);
    race.desk().startTurn("JONES-MARY"); // a prior bet cleared in another turn is not money owed
    ASSERT_EQ(race.desk().clearPriorBet(0).outcome, ClearedBet::Outcome::Cleared);

    Race restarted{folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); }};
    restarted.setDataDir(folder.path());
    restarted.ledger().checkBetsAtStart();
    std::optional<UnpaidTurn> turn = restarted.desk().unpaidTurn();
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->name, "SMITH-JOHN");
    EXPECT_EQ(turn->bets.size(), 3u);
    EXPECT_DOUBLE_EQ(turn->total, 6);
    restarted.desk().clearUnpaidTurn();
    EXPECT_FALSE(restarted.desk().unpaidTurn());
    EXPECT_EQ(folder.read("Bets"), "2,3,1,10\r\n1,4,1,2\r\n1,4,2,2\r\n1,4,3,2\r\n2,3,1,-10\r\n"
                                   "1,4,1,-2\r\n1,4,2,-2\r\n1,4,3,-2\r\n");
    EXPECT_EQ(folder.read("Betsbackup"), folder.read("Bets"));

    restarted.openForBetting();
    restarted.desk().startTurn("JONES-MARY");
    restarted.desk().placeBet(6, Win, 1);
    EXPECT_TRUE(restarted.desk().unpaidTurn());
    restarted.desk().payTurn();
    EXPECT_FALSE(restarted.desk().unpaidTurn());
    EXPECT_EQ(folder.read("Turn"), "");
}

// A winner is paid once: the payment is kept on disk, a restart brings it
// back, a second payment is refused with when and how much, and the result
// cannot change under a payment (the same result recalculates the same).
TEST_F(Operations, AWinnerIsPaidOnceAcrossRestarts)
{
    bets("1,3,1,10\r\n2,4,1,10\r\n1,3,2,5\r\n2,5,3,5\r\n");
    race.openForBetting();
    for (int place = 0; place < 3; ++place) race.settlement().enterFinisher(place, 3 + place);
    const PayoffInput result{3, 4, 5, "10"};
    ASSERT_EQ(race.settlement().settleRefusal(result), "");
    const float rate = race.settlement().settle(result).rates[0];
    const WinnerPaid first = race.settlement().payWinner("SMITH-JOHN");
    ASSERT_TRUE(first.payment);
    EXPECT_EQ(race.settlement().payWinner("SMITH-JOHN").refusal.find("SMITH-JOHN was paid "), 0u);

    Race restarted{folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); }};
    restarted.setDataDir(folder.path());
    restarted.openForBetting();
    ASSERT_TRUE(restarted.settlement().keptResult());
    EXPECT_TRUE(restarted.settlement().winnersPaid());
    EXPECT_NE(restarted.settlement().settleRefusal({4, 3, 5, "10"}), "");
    EXPECT_NE(restarted.settlement().settleRefusal({3, 4, 5, "5"}), "");
    EXPECT_EQ(restarted.settlement().settleRefusal({3, 4, 5, " 10 "}), "");
    EXPECT_EQ(restarted.settlement().settle({3, 4, 5, "10"}).rates[0], rate);
    const WinnerPaid again = restarted.settlement().payWinner("SMITH-JOHN");
    EXPECT_FALSE(again.payment);
    EXPECT_NE(again.refusal.find(formatMoney(first.payment->amountToPay, DollarsGrouped)), std::string::npos)
        << again.refusal;
    EXPECT_TRUE(restarted.settlement().payWinner("JONES-MARY").payment);
    EXPECT_EQ(restarted.settlement().payments().size(), 2u);

    // Once a winner is paid the race cannot be called off: the payments stay.
    EXPECT_NE(restarted.night().planClearAll().refusal, "");
    EXPECT_THROW(restarted.night().commitClearAll(), FileError);
    EXPECT_TRUE(restarted.settlement().keptResult());
    EXPECT_TRUE(restarted.settlement().winnersPaid());
}

// Initialize Files destroys nothing without a copy: what it empties, and the
// night's record when the operator clears it, go to a "Kept" folder.
TEST_F(Operations, InitializeKeepsWhatItClears)
{
    bets("1,3,1,10\r\n");
    race.openForBetting();
    race.settlement().settle({3, 4, 5, "0"});
    race.night().commitNextRace();
    bets("1,4,1,7\r\n");
    const NightRecord::FolderContents before = race.night().folderContents();
    EXPECT_EQ(before.bets, 1);
    EXPECT_EQ(before.recordedRaces, 1);
    NightRecord::FilesToClear clear;
    clear.bets = clear.bettors = clear.night = true;
    // Race 2 holds $7: clearing would take it out of the books.
    EXPECT_NE(race.night().initializeRefusal(clear).find("Race 2 holds $7.00 of bets"), std::string::npos);
    EXPECT_THROW(race.night().initializeFiles(clear), FileError);
    EXPECT_EQ(folder.read("Bets"), "1,4,1,7\r\n");
    EXPECT_EQ(race.night().recordedRaces().size(), 1u);
    // Refunded, it holds nothing: the files are kept, then cleared.
    bets("1,4,1,7\r\n1,4,1,-7\r\n");
    race.night().initializeFiles(clear);
    EXPECT_EQ(folder.read("Bets"), "");
    EXPECT_EQ(race.gate().raceNumber(), 1);
    EXPECT_TRUE(race.night().recordedRaces().empty());
    std::string kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().filename().string().rfind("Kept ", 0) == 0) kept = entry.path().string() + "/";
    ASSERT_NE(kept, "");
    EXPECT_EQ(TempFolder::readPath(kept + "Bets"), "1,4,1,7\r\n1,4,1,-7\r\n");
    EXPECT_EQ(TempFolder::readPath(kept + "Bettors"), "1,\"SMITH-JOHN\"\r\n2,\"JONES-MARY\"\r\n");
    bool raceKept = false;
    for (const auto& entry : std::filesystem::directory_iterator(kept))
        raceKept |= entry.path().filename().string().rfind("Race 01", 0) == 0;
    EXPECT_TRUE(raceKept);
}

// Bet lines name the horse by the number it wears: after a coupled entry
// ("1A" at post 2) post 3 wears 2, on this turn's lines as on earlier ones.
TEST_F(Operations, BetLinesShowTheSaddleNumberAfterACoupledEntry)
{
    const std::string rest = card().substr(card().find("\"4\","));
    folder.write("Horses", "\"1\",\"1\",\"1 \",\"RED ROVER\"\r\n\"2\",\"1\",\"1A\",\"NIGHT OWL\"\r\n"
                           "\"3\",\"0\",\"2 \",\"THUNDERBOLT\"\r\n" +
                               rest);
    bets("1,3,1,5\r\n");
    race.openForBetting();
    race.desk().startTurn("SMITH-JOHN");
    race.desk().placeBet(3, Place, 2);
    race.desk().placeBet(2, Win, 1);
    const std::vector<SlipLine>& lines = race.desk().turn().lines;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text.substr(0, 15), "2  -THUNDERBOLT");
    EXPECT_EQ(lines[2].text.substr(0, 15), "2  -THUNDERBOLT");
    EXPECT_EQ(lines[3].text.substr(0, 13), "1A -NIGHT OWL");
}

// Receipts are numbered through the night, across restarts.
TEST_F(Operations, ReceiptNumbersGoOnAcrossRestarts)
{
    race.openForBetting();
    race.setClock([] { return std::string("2026-12-15 20:00"); });
    race.desk().startTurn("SMITH-JOHN");
    race.desk().placeBet(2, Win, 5);
    const Document first = race.desk().payTurn().receipt;
    EXPECT_EQ(first.at(1), "RACE 1   RECEIPT 1   2026-12-15 20:00");
    Race restarted{folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); }};
    restarted.setDataDir(folder.path());
    restarted.setClock([] { return std::string("2026-12-15 21:30"); });
    restarted.openForBetting();
    restarted.desk().startTurn("JONES-MARY");
    restarted.desk().placeBet(3, Show, 2);
    const Document receipt = restarted.desk().payTurn().receipt;
    EXPECT_EQ(receipt.at(1), "RACE 1   RECEIPT 2   2026-12-15 21:30");
    EXPECT_EQ(receipt.at(receipt.size() - 4), "TOTAL BETS $2.00   PAID NOW $2.00");
    // The serial carries the number on, under the night's number drawn at the first receipt.
    const SerialRead one = readSerial(first.back().substr(std::string("SERIAL ").size()));
    const SerialRead two = readSerial(receipt.back().substr(std::string("SERIAL ").size()));
    ASSERT_EQ(two.outcome, SerialRead::Outcome::Serial) << receipt.back();
    EXPECT_EQ(two.serial.receipt, 2);
    EXPECT_EQ(two.serial.race, 1);
    EXPECT_EQ(two.serial.night, one.serial.night);
}

// Next Race cut off while its record was being made: the half-made folder
// (".new") is no record and goes at the next start; the race stays current
// and untouched, and the next Next Race makes its record whole.
TEST_F(Operations, NextRaceCutOffBeforeItsRecordLeavesTheRaceCurrent)
{
    bets("1,3,1,10\r\n");
    race.openForBetting();
    race.settlement().settle({3, 4, 5, "0"});
    std::filesystem::create_directory(folder.path() + "Race 01 - Stridemark.new");
    folder.write("Race 01 - Stridemark.new/Horses", "\"1\",");
    Race restarted{folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); }};
    restarted.setDataDir(folder.path());
    restarted.recovery().recover();
    EXPECT_EQ(restarted.gate().raceNumber(), 1);
    EXPECT_TRUE(restarted.night().recordedRaces().empty());
    EXPECT_FALSE(folder.exists("Race 01 - Stridemark.new"));
    EXPECT_EQ(folder.read("Bets"), "1,3,1,10\r\n");
    restarted.openForBetting();
    ASSERT_EQ(restarted.night().planNextRace().refusal, "");
    restarted.night().commitNextRace();
    ASSERT_EQ(restarted.night().recordedRaces().size(), 1u);
    EXPECT_EQ(restarted.night().recordedRaces()[0].book().bet, 1000);
    EXPECT_FALSE(folder.exists("Race 01 - Stridemark.new"));
    EXPECT_EQ(folder.read("Bets"), "");
}

namespace {

// A guest is one bettor however the name is typed, and the name is on disk
// as soon as it is added.
TEST_F(Operations, BettorsDifferingOnlyByCaseAreOneAndEachIsSavedAsAdded)
{
    race.roster().openRoster();
    const AddedBettor first = race.roster().addBettor("Brown-Ann");
    ASSERT_TRUE(first.added);
    EXPECT_NE(folder.read("Bettors").find("\"Brown-Ann\""), std::string::npos); // kept as typed, on disk now
    EXPECT_NE(folder.read("Bettorsbackup").find("\"Brown-Ann\""), std::string::npos);
    for (const char* again : {"BROWN-ANN", "brown-ann", "Brown-Ann"}) {
        const AddedBettor refused = race.roster().addBettor(again);
        EXPECT_FALSE(refused.added) << again;
        EXPECT_NE(refused.message.find("Brown-Ann is already on the roster"), std::string::npos) << refused.message;
    }
    EXPECT_FALSE(race.roster().unsaved());
}

} // namespace
