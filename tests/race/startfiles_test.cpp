// Files damaged, emptied, cut off or left by another race, met at start-up
// and by the operations that read them: the operator is told, nothing is
// copied over a good backup, nothing is lost, and the race is not blocked.

#include "nightfixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace stridemark;
using stridemark::racetest::Night;
using stridemark::racetest::Stage;

namespace {

class StartFiles : public Night {
protected:
    // What the start told and the notices that followed it, in one text.
    std::string said()
    {
        std::string text;
        for (const std::string& t : told) text += t + "\n";
        for (const std::string& n : race->recovery().takeNotices()) text += n + "\n";
        return text;
    }
    bool holds(const std::string& name, const std::string& text) const
    {
        return folder->exists(name) && folder->read(name) == text;
    }
};

struct Damage {
    const char* what;
    std::string text; // the file's whole text after the damage
};

// ---- Bets ----

TEST_F(StartFiles, ADamagedBetsIsToldAndBetsbackupStaysGoodToRepairIt)
{
    const Damage damages[] = {
        {"a last record that does not read", "1,2,1,abc\r\n"},
        {"a post outside the card", "1,99,1,5\r\n"},
        {"an amount too big to hold", "1,2,1,1e300\r\n"},
        {"garbage", std::string("\xff\xfe,,\x01\r\n", 7)},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        fresh();
        betOnTheRace();
        const std::string backup = folder->read("Betsbackup");
        folder->write("Bets", folder->read("Bets") + d.text);
        restart();
        const std::string text = said();
        EXPECT_NE(text.find("of the Bets file cannot be read"), std::string::npos) << text;
        EXPECT_NE(text.find("Use Backup Files"), std::string::npos) << text;
        EXPECT_EQ(folder->read("Betsbackup"), backup); // not copied over the good backup
        EXPECT_TRUE(holds("Bets.damaged", backup + d.text));
        EXPECT_THROW(race->openForBetting(), FileError);
        // A second start says it again (nothing is repaired behind the
        // operator's back) and still copies nothing.
        restart();
        EXPECT_NE(said().find("Bets"), std::string::npos);
        EXPECT_EQ(folder->read("Betsbackup"), backup);
        // Use Backup Files, and the race goes on.
        race->restoreFromBackup(Race::Backup::Bets);
        restart();
        EXPECT_EQ(said(), "");
        turn("JONES-MARY", {{2, Win, 5}});
        EXPECT_EQ(folder->read("Bets").rfind(backup, 0), 0u);
        EXPECT_EQ(folder->read("Bets"), folder->read("Betsbackup"));
        expectTheNightAddsUp(d.what);
    }
}

TEST_F(StartFiles, AnEmptyBetsBesideABackupWithBetsIsOfferedTheBackup)
{
    betOnTheRace();
    const std::string backup = folder->read("Betsbackup");
    folder->write("Bets", "");
    restart();
    const std::optional<LostBets> lost = race->recovery().lostBets();
    ASSERT_TRUE(lost);
    EXPECT_TRUE(lost->emptied);
    EXPECT_EQ(lost->records, 4);
    EXPECT_EQ(folder->read("Betsbackup"), backup);
    race->recovery().recoverLostBets(true);
    EXPECT_EQ(folder->read("Bets"), backup);
}

// ---- The roster and the card ----

TEST_F(StartFiles, ARosterCutOffOrDamagedNeverReachesBettorsbackup)
{
    const std::string roster = "1,\"SMITH-JOHN\"\r\n2,\"JONES-MARY\"\r\n3,\"BROWN-ANN\"\r\n";
    const Damage damages[] = {
        {"a last record with no line end", "1,\"SMITH-JOHN\"\r\n2,\"JONES-MARY\"\r\n3,\"BRO"},
        {"a last name cut after its quote", "1,\"SMITH-JOHN\"\r\n2,\"JON"},
        {"garbage", std::string("\xff\xfe\x01,\r\n", 6)},
        {"a number too big to be a bettor's", "99999999999,\"X\"\r\n"},
        {"empty", ""},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        fresh();
        folder->write("Bettors", d.text);
        restart();
        EXPECT_THROW(race->roster().openRoster(), FileError);
        EXPECT_NE(said().find("Bettors.damaged"), std::string::npos);
        EXPECT_TRUE(holds("Bettors.damaged", d.text));
        for (int row = 1; row < race->state().bettorCount; ++row) EXPECT_NE(race->state().bettorList(row).name, "JON");
        race->roster().saveRoster(); // leaving the screen
        EXPECT_EQ(folder->read("Bettorsbackup"), roster);
        race->restoreFromBackup(Race::Backup::Bettors);
        EXPECT_NO_THROW(race->roster().openRoster());
        EXPECT_EQ(race->state().bettorCount, 4);
    }
}

TEST_F(StartFiles, ACardCutOffOrDamagedNeverReachesHorsesbackup)
{
    const std::string card = folder->read("Horses");
    const Damage damages[] = {
        {"the last post with no line end", card.substr(0, card.size() - 2)},
        {"cut in a name", card.substr(0, card.size() - 9)},
        {"garbage", "\x01\x02\r\n"},
        {"empty", ""},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        fresh();
        folder->write("Horses", d.text);
        restart();
        EXPECT_NE(race->card().openCard().find("Horses.damaged"), std::string::npos);
        EXPECT_TRUE(holds("Horses.damaged", d.text));
        std::vector<HorseRow> rows;
        for (int post = 1; post <= PostCount; ++post) rows.push_back(race->state().horseTable(post));
        EXPECT_EQ(race->card().updateCard(rows).badPool, 0);
        EXPECT_EQ(folder->read("Horsesbackup"), card);
    }
}

// ---- Night, Receipts, Turn: numbers checked against what they can be ----

TEST_F(StartFiles, ANightFileThatCannotBeTrustedIsKeptAsideAndTheRaceTakenFromTheRecord)
{
    const Damage damages[] = {
        {"a race number past 999", "2147483647,\"s\",\"BETTING\"\r\n"},
        {"race 0", "0\r\n"},
        {"a negative race", "-5,\"s\",\"BETTING\"\r\n"},
        {"a huge number", "1e300\r\n"},
        {"garbage", "abc\r\n"},
        {"cut off", "1,\"2026"},
        {"an unknown phase", "1,\"s\",\"RUNNING\"\r\n"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        fresh();
        reach(Stage::Official);
        race->night().commitNextRace(); // race 1 in the record
        folder->write("Night", d.text);
        restart();
        const std::string text = said();
        EXPECT_NE(text.find("The Night file"), std::string::npos) << text;
        EXPECT_NE(text.find("race 2"), std::string::npos) << text;
        EXPECT_TRUE(holds("Night.damaged", d.text));
        EXPECT_EQ(race->gate().raceNumber(), 2);
        turn("JONES-MARY", {{2, Win, 5}});
        restart();
        EXPECT_EQ(said(), ""); // told once
        expectTheNightAddsUp(d.what);
    }
}

TEST_F(StartFiles, AnEmptyNightIsAFirstWriteCutOffAndGoesWithoutAWord)
{
    reach(Stage::Official);
    race->night().commitNextRace();
    folder->write("Night", "");
    restart();
    EXPECT_EQ(said(), "");
    EXPECT_EQ(race->gate().raceNumber(), 2);
}

TEST_F(StartFiles, ANightAtRace999EndsThere)
{
    // A night that reached race 999: its Night and the backup say so.
    folder->write("Night", "999,\"s\",\"OFFICIAL\"\r\n");
    folder->write("Nightbackup", "999,\"s\",\"OFFICIAL\"\r\n");
    restart();
    EXPECT_NE(race->night().planNextRace().refusal.find("last race"), std::string::npos);
    EXPECT_NE(race->night().planClearAll().refusal.find("last race"), std::string::npos);
}

// The night's first receipt cut off after its number was kept and before its
// line made the book was never printed: the start says nothing of a book.
TEST_F(StartFiles, AFirstReceiptCutOffBeforeItsBookIsNotToldAsPrinted)
{
    folder->write("Receipts", "1\r\n");
    ASSERT_FALSE(folder->exists("Receiptbook"));
    restart();
    EXPECT_EQ(said().find("Receiptbook"), std::string::npos) << said();
}

// The receipt book lost, damaged at its head or copied in from another
// night is told at the start (and kept aside when it is not this night's),
// never found out at the pay desk when a genuine receipt is refused.
TEST_F(StartFiles, AReceiptBookLostDamagedOrOfAnotherNightIsToldAtTheStart)
{
    const struct {
        const char* what;
        std::function<void(TempFolder&, const std::string&)> damage;
        const char* told;
        const char* keptAs; // the book found, kept aside under this name; none when removed
    } cases[] = {
        {"removed", [](TempFolder& f, const std::string&) { std::filesystem::remove(f.path() + "Receiptbook"); },
         "is missing, though 2 receipts were printed tonight", nullptr},
        {"its head damaged",
         [](TempFolder& f, const std::string& book) { f.write("Receiptbook", "\"NIGHT\",abc\r\n" + book.substr(book.find('\n') + 1)); },
         "the night's number that every receipt's serial carries, cannot be read", "Receiptbook.damaged"},
        {"another night's",
         [](TempFolder& f, const std::string&) {
             f.write("Receiptbook", "\"NIGHT\",123456\r\n1,1,\"another-stamp\",1,\"SMITH-JOHN\",\"20:00\",\"\",5,5,0\r\n");
         },
         "races of another night or folder", "Receiptbook.other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        turn("SMITH-JOHN", {{3, Win, 10}});
        turn("JONES-MARY", {{4, Win, 10}});
        const std::string book = folder->read("Receiptbook");
        restart();
        EXPECT_EQ(said(), "");
        c.damage(*folder, book);
        const std::string found = folder->exists("Receiptbook") ? folder->read("Receiptbook") : std::string();
        restart();
        const std::string text = said();
        EXPECT_NE(text.find(c.told), std::string::npos) << text;
        if (c.keptAs) {
            EXPECT_TRUE(holds(c.keptAs, found));
        }
        // The next receipt begins a book of this night's own, which scans.
        turn("BROWN-ANN", {{5, Show, 2}});
        const ReceiptBookRead now = race->store().readReceipts();
        ASSERT_TRUE(now.night.has_value());
        EXPECT_NE(*now.night, 123456);
        ASSERT_FALSE(now.receipts.empty());
        EXPECT_EQ(now.receipts.back().name, "BROWN-ANN");
        restart();
        EXPECT_EQ(said(), "");
    }
}

TEST_F(StartFiles, AReceiptCountThatIsNoReceiptNumberIsKeptAsideAndCountingStartsAgain)
{
    const Damage damages[] = {
        {"the largest int", "2147483647\r\n"},
        {"negative", "-3\r\n"},
        {"huge", "1e300\r\n"},
        {"not whole", "4.5\r\n"},
        {"garbage", "abc\r\n"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        fresh();
        folder->write("Receipts", d.text);
        restart();
        EXPECT_NE(said().find("The Receipts file"), std::string::npos);
        EXPECT_TRUE(holds("Receipts.damaged", d.text));
        race->openForBetting();
        race->desk().startTurn("SMITH-JOHN");
        race->desk().placeBet(3, Win, 2);
        const Document receipt = race->desk().payTurn().receipt;
        ASSERT_GE(receipt.size(), 2u);
        EXPECT_EQ(receipt[1].rfind("RACE 1   RECEIPT 1 ", 0), 0u) << receipt[1];
        EXPECT_EQ(race->recovery().takeNotices(), std::vector<std::string>{});
    }
    fresh();
    folder->write("Receipts", "41\r\n");
    restart();
    // 41 receipts counted and no book to scan them from: said at the start.
    EXPECT_NE(said().find("Receiptbook file"), std::string::npos);
    EXPECT_EQ(race->store().lastReceiptNumber(), 41);
    // Empty: the first receipt's write was cut off (the file is made before
    // its count is written beside it): no receipt yet, nothing to tell.
    folder->write("Receipts", "");
    restart();
    EXPECT_EQ(said(), "");
    EXPECT_EQ(race->store().lastReceiptNumber(), 0);
}

TEST_F(StartFiles, ATurnFileIsTrustedOnlyWhenItPointsAtThatBettorsUnpaidBets)
{
    // Records 0..3: SMITH-JOHN, JONES-MARY, BROWN-ANN twice; all paid for.
    const Damage damages[] = {
        {"a count of 0 (would offer bets long paid for)", "3,\"BROWN-ANN\",0\r\n"},
        {"a huge count", "3,\"BROWN-ANN\",1e300\r\n"},
        {"a negative count", "3,\"BROWN-ANN\",-1\r\n"},
        {"a count past the ledger", "3,\"BROWN-ANN\",9\r\n"},
        {"a count not whole", "3,\"BROWN-ANN\",2.5\r\n"},
        {"another bettor's bets", "1,\"SMITH-JOHN\",2\r\n"},
        {"garbage with a line end", "zz\r\n"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        fresh();
        betOnTheRace();
        const std::string bets = folder->read("Bets");
        folder->write("Turn", d.text);
        restart();
        EXPECT_FALSE(race->desk().unpaidTurn());
        EXPECT_NE(said().find("The Turn file"), std::string::npos);
        EXPECT_TRUE(holds("Turn.damaged", d.text));
        EXPECT_FALSE(race->desk().turnUnpaid());
        EXPECT_EQ(folder->read("Bets"), bets); // nothing refunded that was collected
    }
    // The turn file as the program writes it: BROWN-ANN's two bets are offered.
    fresh();
    betOnTheRace();
    folder->write("Turn", "3,\"BROWN-ANN\",2\r\n");
    restart();
    const std::optional<UnpaidTurn> turn = race->desk().unpaidTurn();
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->total, 10);
    EXPECT_EQ(said(), "");
    // Cut off before its line end: written before the turn's first bet, so
    // it holds no turn and goes without a word.
    folder->write("Turn", "3,\"BROWN-A");
    restart();
    EXPECT_FALSE(race->desk().unpaidTurn());
    EXPECT_EQ(said(), "");
}

TEST_F(StartFiles, ATransitionThatNamesNoTransitionNeverWaitsAndNeverActs)
{
    const struct {
        const char* what;
        std::string text;
        bool kept; // told and kept aside; otherwise removed without a word
    } cases[] = {
        {"cut off before its line end (a kill while the intent was written)", "NEXT RACE,1,\"a\",2", false},
        {"empty", "", false},
        {"garbage", "zz,\r\n", true},
        {"a race number past 999", "\"NEXT RACE\",1,\"a\",1000,\"b\",0,\"\"\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        betOnTheRace();
        const std::string bets = folder->read("Bets");
        folder->write("Transition", c.text);
        restart();
        EXPECT_FALSE(folder->exists("Transition"));
        EXPECT_EQ(holds("Transition.damaged", c.text), c.kept);
        EXPECT_EQ(said().find("The Transition file") != std::string::npos, c.kept);
        EXPECT_EQ(folder->read("Bets"), bets);
        EXPECT_EQ(race->gate().raceNumber(), 1);
    }
}

TEST_F(StartFiles, ABetTakenBackInTheTurnIsNeverOfferedAgainAfterARestart)
{
    betOnTheRace();
    race->openForBetting();
    race->desk().startTurn("JONES-MARY");
    race->desk().placeBet(6, Win, 50); // $5 meant
    race->desk().placeBet(2, Show, 5);
    const std::size_t fifty = race->desk().turn().lines.size() - 2;
    const ClearedBet back = race->desk().clearPriorBet(static_cast<int>(fifty));
    EXPECT_TRUE(back.takenBack);
    EXPECT_EQ(back.refund, 0);
    EXPECT_EQ(race->desk().turn().newTotal, 5);
    restart(); // before PAY FOR NEW BETS
    const std::optional<UnpaidTurn> turn = race->desk().unpaidTurn();
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->total, 5);
    ASSERT_EQ(turn->bets.size(), 1u);
    EXPECT_EQ(turn->bets[0].post, 2);
    race->desk().clearUnpaidTurn(); // Cancel: only the $5 is refunded
    const RaceBook book = race->night().currentBook();
    EXPECT_EQ(book.bet - book.refunded, toCents(30));
    // All of a turn taken back: nothing is left to collect, nothing offered.
    race->openForBetting();
    race->desk().startTurn("JONES-MARY");
    race->desk().placeBet(6, Win, 5);
    race->desk().clearPriorBet(static_cast<int>(race->desk().turn().lines.size() - 1));
    EXPECT_FALSE(race->desk().turnUnpaid());
    restart();
    EXPECT_FALSE(race->desk().unpaidTurn());
}

// ---- Writes the operator is told succeeded ----

TEST_F(StartFiles, TwoInitializeFilesInOneSecondKeepTwoFolders)
{
    NightRecord::FilesToClear clear;
    clear.horses = true;
    race->night().initializeFiles(clear);
    folder->write("Horses", racetest::card());
    race->night().initializeFiles(clear);
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder->path()))
        kept += entry.path().filename().string().rfind("Kept ", 0) == 0;
    EXPECT_EQ(kept, 2);
}

TEST_F(StartFiles, AnInitThatCannotBeWrittenInTheDefaultFolderIsTold)
{
    TempFolder other;
    other.write("not-a-folder", "");
    Race moved(other.path() + "not-a-folder/", [](double v) { return formatMoney(v, DollarsGrouped); });
    moved.setDataDir(folder->path());
    moved.writeInit();
    ASSERT_EQ(moved.recovery().takeNotices().size(), 1u);
}

TEST_F(StartFiles, AFailedTransitionIsTitledByTheOperationChosen)
{
    const auto nothing = [](Race&) {};
    const struct {
        FileOp title;
        std::function<void(Race&)> plan; // what the screen asks first
        std::function<void(Race&)> run;
    } operations[] = {
        {FileOp::NextRace, nothing, [](Race& r) { r.night().commitNextRace(); }},
        {FileOp::CallOff, [](Race& r) { r.night().planClearAll(); }, [](Race& r) { r.night().commitClearAll(); }},
        {FileOp::CloseBetting, nothing, [](Race& r) { r.gate().closeBetting(); }},
    };
    for (const auto& op : operations) {
        fresh();
        if (op.title != FileOp::CloseBetting) reach(Stage::Official);
        op.plan(*race);
        race->setStepHook(
            [](const std::string&) { throw FileError(errc::DiskFull, errorDescription(errc::DiskFull)); });
        try {
            op.run(*race);
            ADD_FAILURE() << fileOpTitle(op.title) << " went through";
        } catch (const FileError& e) {
            EXPECT_STREQ(fileOpTitle(e.op), fileOpTitle(op.title));
        }
    }
}

} // namespace

namespace {

// PAID is the money handed out: each winner's amount to the cent as the
// screen shows it, added up, never the unrounded shares.
TEST_F(StartFiles, PaidAddsTheAmountsAsTheyWereCountedOut)
{
    // Thirds that do not come out even: 10 / 3 shares of a $7 pool.
    turn("SMITH-JOHN", {{3, Win, 1}});
    turn("JONES-MARY", {{3, Win, 1}});
    turn("BROWN-ANN", {{3, Win, 1}, {4, Win, 4}});
    race->openForBetting();
    const PayoffResult& payoff = race->settlement().settle({3, 4, 5, "0"});
    EXPECT_EQ(roundToCents(payoff.paidTotal), 0); // the house keeps nothing here, and nobody is paid yet
    std::int64_t handedOut = 0;
    for (const WinnerLine& w : race->settlement().unpaidWinners()) {
        const WinnerPaid paid = race->settlement().payWinner(w.name);
        ASSERT_TRUE(paid.payment);
        handedOut += roundToCents(paid.payment->amountToPay);
        EXPECT_EQ(roundToCents(race->settlement().payoff().paidTotal), handedOut);
    }
    EXPECT_EQ(handedOut, 699); // three times $2.33, not $7.00
    restart();
    race->openForBetting();
    EXPECT_EQ(roundToCents(race->settlement().settle({3, 4, 5, "0"}).paidTotal), 699);
}

} // namespace
