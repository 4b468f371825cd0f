#include "../core/tempfolder.h"

#include "core/datafiles.h"
#include "core/money.h"
#include "stores/files/betfiles.h"
#include "desk/race.h"

#include <gtest/gtest.h>

using namespace stridemark;

// The ledger as the betting and results screens read it, through the race.
class Ledger : public ::testing::Test {
protected:
    TempFolder folder;
    Race theRace{folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); }};
    const RaceState& race = theRace.state();
    FileChannels& files = theRace.channels();
    FileOp failedStep = FileOp::None;
    void SetUp() override { theRace.setDataDir(folder.path()); }
    void LoadBets() { theRace.openForBetting(); }
    int loadFailure()
    {
        try {
            LoadBets();
        } catch (const FileError& e) {
            failedStep = e.op;
            return e.code;
        }
        return 0;
    }
};

TEST_F(Ledger, EmptyFileGivesNoMoneyAndNoOdds)
{
    folder.write("Bets", "");
    LoadBets();
    EXPECT_EQ(race.betCount, 1);
    EXPECT_EQ(race.horseTotals(RaceTotalRow).total, 0);
    for (int h = 1; h <= PostCount; ++h) EXPECT_EQ(race.horseTotals(h).odds, "");
}

TEST_F(Ledger, MinusBetCancelsItsBetButBothStayInTheLedger)
{
    folder.write("Bets", "7,3,1,5\r\n7,3,1,-5\r\n");
    LoadBets();
    EXPECT_EQ(race.betCount, 3);
    EXPECT_EQ(race.horseTotals(3).win, 0);
    EXPECT_EQ(race.horseTotals(RaceTotalRow).total, 0);
    EXPECT_EQ(race.betLedger(2), (BetRecord{7, 3, 1, -5}));
}

TEST_F(Ledger, BoardBetAddsToAllThreePositions)
{
    folder.write("Bets", "4,7,1,2\r\n4,7,2,2\r\n4,7,3,2\r\n");
    LoadBets();
    const HorseTotalsRow& t = race.horseTotals(7);
    EXPECT_EQ(t.win, 2);
    EXPECT_EQ(t.place, 2);
    EXPECT_EQ(t.show, 2);
    EXPECT_EQ(t.total, 6);
    EXPECT_EQ(race.horseTotals(RaceTotalRow).total, 6);
    EXPECT_EQ(t.odds, " 1/ 1");
}

TEST_F(Ledger, MissingBetsFileIsCreatedWithItsBackupAndBothStayOpenForAppending)
{
    LoadBets();
    EXPECT_TRUE(folder.exists("Bets"));
    EXPECT_TRUE(folder.exists("Betsbackup"));
    EXPECT_EQ(files.mode(BetsChannel), FileChannels::Mode::Append);
    EXPECT_EQ(files.mode(BackupChannel), FileChannels::Mode::Append);
    writeBetRecords(files, {{1, 2, 3, 0.25}});
    EXPECT_EQ(folder.read("Bets"), "1,2,3,.25\r\n");
    EXPECT_EQ(folder.read("Betsbackup"), "1,2,3,.25\r\n");
}

TEST_F(Ledger, ThousandRecordsLoadAndTheNextOneIsOutOfRange)
{
    std::string text;
    for (int i = 0; i < MaxBets; ++i) text += "1,1,1,1\r\n";
    folder.write("Bets", text);
    EXPECT_EQ(loadFailure(), 0);
    EXPECT_EQ(race.betCount, MaxBets + 1);
    folder.write("Bets", text + "2,2,2,2\r\n");
    EXPECT_EQ(loadFailure(), errc::IndexOutOfRange);
    EXPECT_EQ(race.betLedger(MaxBets).bettor, 1);
}

TEST_F(Ledger, DamagedRecordsAreReportedUnderTheReadingLabel)
{
    folder.write("Bets", "1,2,1,5\r\n1,abc,1,5\r\n");
    EXPECT_EQ(loadFailure(), errc::TypeMismatch);
    EXPECT_STREQ(fileOpTitle(failedStep), "Bets Input");
    EXPECT_EQ(race.horseTotals(2).win, 5);
    EXPECT_EQ(folder.read("Bets"), "1,2,1,5\r\n1,abc,1,5\r\n"); // reading changes nothing

    folder.write("Bets", "1,2,1\r\n");
    EXPECT_EQ(loadFailure(), errc::InputPastEnd);
    folder.write("Bets", "1,22,1,5\r\n");
    EXPECT_EQ(loadFailure(), errc::IndexOutOfRange);
    // Amounts are single precision: one beyond it overflows rather than
    // turning every total and odds text into nonsense.
    folder.write("Bets", "1,2,1,1E+39\r\n");
    EXPECT_EQ(loadFailure(), errc::Overflow);
    folder.write("Bets", "1,2,1,3E+38\r\n1,3,1,3E+38\r\n");
    EXPECT_EQ(loadFailure(), 0);
}

TEST_F(Ledger, RowsAboveTheLastRecordAreEmptiedAfterAShorterFile)
{
    folder.write("Bets", "1,1,1,1\r\n2,2,2,2\r\n3,3,3,3\r\n");
    LoadBets();
    folder.write("Bets", "1,1,1,1\r\n");
    LoadBets();
    EXPECT_EQ(race.betLedger(2), BetRecord{});
    EXPECT_EQ(race.betLedger(3), BetRecord{});
}

TEST_F(Ledger, BackupChannelFollowsTheDataFolder)
{
    TempFolder other;
    folder.write("Bets", "");
    LoadBets();
    theRace.setDataDir(other.path());
    other.write("Bets", "");
    LoadBets();
    writeBetRecords(files, {{1, 1, 1, 1}});
    EXPECT_EQ(other.read("Betsbackup"), "1,1,1,1\r\n");
    EXPECT_EQ(folder.read("Betsbackup"), "");
}

// A crash between the Bets and the Betsbackup write leaves the backup short;
// the next load brings it level, and leaves any other difference alone.
TEST_F(Ledger, BackupShortOfBetsIsBroughtLevelWhenOpened)
{
    const std::string a = "1,2,1,5\r\n", b = "2,3,2,1\r\n", c = "3,4,3,.25\r\n";
    const struct {
        const char* what;
        std::string bets, backup, backupAfter;
    } cases[] = {
        {"one record behind", a + b + c, a + b, a + b + c},
        {"empty backup", a + b, "", a + b},
        {"already level", a + b, a + b, a + b},
        {"backup differs", a + b + c, b, b},
        // The torn end is cut off (and kept aside) before the backup is levelled.
        {"backup ends inside a record", a + b + c, a + "2,3", a + b + c},
    };
    for (const auto& k : cases) {
        files.closeAll();
        folder.write("Bets", k.bets);
        folder.write("Betsbackup", k.backup);
        EXPECT_EQ(loadFailure(), 0) << k.what;
        EXPECT_EQ(folder.read("Betsbackup"), k.backupAfter) << k.what;
        EXPECT_EQ(folder.read("Bets"), k.bets) << k.what;
    }
    EXPECT_EQ(folder.read("Betsbackup.torn"), "2,3");
    // Half a record at the end of Bets was never acknowledged: it is cut off
    // and kept aside, and the whole records before it are copied.
    files.closeAll();
    folder.write("Bets", a + b + "3,4");
    folder.write("Betsbackup", a);
    EXPECT_EQ(loadFailure(), 0);
    EXPECT_EQ(folder.read("Bets"), a + b);
    EXPECT_EQ(folder.read("Betsbackup"), a + b);
    EXPECT_EQ(folder.read("Bets.torn"), "3,4");
}

// What a bettor's list shows as prior bets and what a refund hands back.
// The Bets file is read whole at every opening and parsed again only when
// its text changed: a change that keeps the file's size (a digit edited, a
// record damaged in place) is read as it now stands, never as it was.
TEST_F(Ledger, TheBetsReadAgainAreTheFileAsItNowStands)
{
    const struct {
        const char* bets;
        double total;
        bool damaged;
    } steps[] = {
        {"1,3,1,10\r\n2,4,2,10\r\n", 20, false},
        {"1,3,1,10\r\n2,4,2,40\r\n", 50, false}, // the same size, one digit changed
        {"1,3,1,10\r\n2,4,2,4x\r\n", 10, true},  // damaged in place
        {"1,3,1,10\r\n2,4,2,10\r\n", 20, false}, // the first text again
    };
    for (const auto& step : steps) {
        folder.write("Bets", step.bets);
        folder.write("Betsbackup", step.bets);
        const int failure = loadFailure();
        EXPECT_EQ(failure != 0, step.damaged) << step.bets;
        EXPECT_EQ(race.horseTotals(RaceTotalRow).total, step.total) << step.bets;
    }
}

TEST(StandingBets, EachMinusRecordTakesBackOneBetOnce)
{
    struct Case {
        const char* what;
        std::vector<BetRecord> records;
        std::vector<BetRecord> standing;
    };
    const std::vector<Case> cases{
        {"a bet taken back in its turn is gone, never to be cleared again",
         {{1, 3, 1, 50}, {1, 3, 1, -50}, {1, 4, 1, 5}},
         {{1, 4, 1, 5}}},
        {"of two equal bets, one cleared leaves the other",
         {{1, 3, 1, 5}, {1, 3, 1, 5}, {1, 3, 1, -5}},
         {{1, 3, 1, 5}}},
        {"a minus record matches only its own bettor, post and position",
         {{1, 3, 1, 5}, {2, 3, 1, 5}, {1, 3, 2, 5}, {2, 3, 1, -5}},
         {{1, 3, 1, 5}, {1, 3, 2, 5}}},
        {"a refund that mirrored a take-back's pair leaves nothing standing",
         {{1, 3, 1, 50}, {1, 3, 1, -50}, {1, 3, 1, -50}, {1, 3, 1, 50}},
         {}},
        {"a bet placed again after a clear stands", {{1, 3, 1, 5}, {1, 3, 1, -5}, {1, 3, 1, 5}}, {{1, 3, 1, 5}}},
        {"a minus record that matches nothing stays, so the list adds up to the net",
         {{1, 3, 1, 5}, {1, 6, 1, -2}},
         {{1, 3, 1, 5}, {1, 6, 1, -2}}},
    };
    for (const Case& c : cases) EXPECT_EQ(standingBets(c.records), c.standing) << c.what;
}
