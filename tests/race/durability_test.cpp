// Full disks, failed syncs and failed renames under every operation that
// writes: whatever fails and wherever, both bet files hold exactly the records
// of the operations that went through, no file ends inside a record, and the
// card and roster files are whole, old or new.

#include "../core/tempfolder.h"

#include "core/datafiles.h"
#include "core/money.h"
#include "desk/race.h"
#include "stores/files/listfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

using namespace stridemark;

namespace {

// The disk as it fails: writes stop with a full disk once `room` bytes have
// gone (part of a write can go first), syncs fail from the `syncsLeft`-th
// on, renames fail.
struct FailingDisk : FileSystemCalls {
    long long room = -1; // -1: no limit
    int syncsLeft = -1;  // -1: every sync works
    bool renameFails = false;

    long write(int fd, const char* data, std::size_t size) override
    {
        if (room < 0) return FileSystemCalls::write(fd, data, size);
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t part = std::min<std::size_t>(size, static_cast<std::size_t>(room));
        const long n = FileSystemCalls::write(fd, data, part);
        if (n > 0) room -= n;
        return n;
    }
    int sync(int fd, bool dataOnly) override
    {
        if (syncsLeft == 0) {
            errno = EIO;
            return -1;
        }
        if (syncsLeft > 0) --syncsLeft;
        return FileSystemCalls::sync(fd, dataOnly);
    }
    int rename(const char* from, const char* to) override
    {
        if (renameFails) {
            errno = EXDEV;
            return -1;
        }
        return FileSystemCalls::rename(from, to);
    }
};

std::string cardText(const std::string& nameOfPost1 = "HORSE 1")
{
    std::string text;
    for (int p = 1; p <= PostCount; ++p)
        text += "\"" + std::to_string(p) + "\",\"0\",\"" + std::to_string(p) + " \",\"" +
                (p == 1 ? nameOfPost1 : "HORSE " + std::to_string(p)) + "\"\r\n";
    return text;
}

const std::string Roster = "1,\"SMITH-JOHN\"\r\n2,\"JONES-MARY\"\r\n";
const std::string PriorBets = "1,3,1,10\r\n2,3,2,4\r\n1,5,3,2\r\n";

bool endsWhole(const std::string& text)
{
    return text.empty() || text.ends_with("\r\n");
}

class Durability : public ::testing::Test {
protected:
    TempFolder folder;
    Race race{folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); }};
    FailingDisk disk;

    void SetUp() override
    {
        race.setDataDir(folder.path());
        folder.write("Horses", cardText());
        folder.write("Horsesbackup", cardText());
        folder.write("Bettors", Roster);
        folder.write("Bettorsbackup", Roster);
        folder.write("Bets", PriorBets);
        folder.write("Betsbackup", PriorBets);
        race.ledger().checkBetsAtStart();
        race.openForBetting();
    }
    std::vector<HorseRow> card() const
    {
        std::vector<HorseRow> rows;
        for (int p = 1; p <= PostCount; ++p) rows.push_back(race.state().horseTable(p));
        return rows;
    }
};

// One operation: what it writes to the bet files when it goes through, and
// whether it went through.
struct Operation {
    const char* name;
    std::string records;                                   // appended to both bet files when it went through
    std::function<bool(Race&, std::vector<HorseRow>)> run; // false: refused or failed
};

bool threw(const std::function<void()>& step)
{
    try {
        step();
    } catch (const FileError&) {
        return true;
    }
    return false;
}

const Operation Operations[] = {
    {"place a WIN bet", "1,7,1,5\r\n",
     [](Race& r, std::vector<HorseRow>) {
         r.desk().startTurn("SMITH-JOHN");
         return r.desk().placeBet(7, Win, 5).outcome == PlacedBet::Outcome::Placed;
     }},
    {"place a BOARD bet", "1,7,1,2\r\n1,7,2,2\r\n1,7,3,2\r\n",
     [](Race& r, std::vector<HorseRow>) {
         r.desk().startTurn("SMITH-JOHN");
         return r.desk().placeBet(7, Board, 2).outcome == PlacedBet::Outcome::Placed;
     }},
    {"clear a prior bet", "1,3,1,-10\r\n",
     [](Race& r, std::vector<HorseRow>) {
         r.desk().startTurn("SMITH-JOHN");
         return !threw([&] { r.desk().clearPriorBet(0); });
     }},
    // A refund whose records were written stands even when a later step
    // (the card without the horse) fails: its list is still printed.
    {"scratch post 3", "1,3,1,-10\r\n2,3,2,-4\r\n",
     [](Race& r, std::vector<HorseRow> card) {
         return !threw([&] { r.card().commitScratch(r.card().planScratch(card, 3)); });
     }},
    {"delete a bettor", "1,3,1,-10\r\n1,5,3,-2\r\n",
     [](Race& r, std::vector<HorseRow>) {
         r.roster().openRoster();
         return !threw([&] { r.roster().commitBettorDelete(r.roster().planBettorDelete("SMITH-JOHN")); });
     }},
};

} // namespace

TEST_F(Durability, ABetIsInBothFilesOrInNeither)
{
    const struct Fault {
        const char* what;
        long long room;
        int syncsLeft;
    } faults[] = {
        {"no fault", -1, -1},
        {"disk full at once", 0, -1},
        {"disk full mid-record", 4, -1},
        {"room for one record", 10, -1},
        {"room for Bets only", 31, -1},
        {"room for Bets and part of the backup", 40, -1},
        {"first sync fails", -1, 0},
        {"second sync fails", -1, 1},
        {"third sync fails", -1, 2},
    };
    for (const Operation& op : Operations) {
        for (const Fault& f : faults) {
            folder.write("Bets", PriorBets);
            folder.write("Betsbackup", PriorBets);
            folder.write("Horses", cardText());
            folder.write("Bettors", Roster);
            race.closeFiles();
            race.ledger().checkBetsAtStart();
            race.openForBetting();
            const std::vector<HorseRow> rows = card();
            disk = FailingDisk{};
            disk.room = f.room;
            disk.syncsLeft = f.syncsLeft;
            race.channels().useCalls(&disk);
            const bool done = op.run(race, rows);
            race.channels().useCalls(nullptr);
            race.desk().resetTurn();
            const std::string bets = folder.read("Bets");
            const std::string expected = PriorBets + (done ? op.records : "");
            EXPECT_EQ(bets, expected) << op.name << ", " << f.what;
            EXPECT_EQ(folder.read("Betsbackup"), bets) << op.name << ", " << f.what;
            EXPECT_TRUE(endsWhole(bets)) << op.name << ", " << f.what;
            EXPECT_TRUE(readCard(folder.path() + "Horses", FileOp::CardRead).whole()) << op.name << ", " << f.what;
            if (f.room < 0 && f.syncsLeft < 0) {
                EXPECT_TRUE(done) << op.name;
            }
            // What the program holds in memory is what the files hold.
            std::string ledger;
            for (int r = 1; r < race.state().betCount; ++r)
                ledger += formatRecord(betRecordFields(race.state().betLedger(r)));
            EXPECT_EQ(ledger, bets) << op.name << ", " << f.what;
        }
    }
}

// The card and the roster are rewritten beside the old file: a full disk, a
// failed sync or a failed rename leaves each file whole, old or new.
TEST_F(Durability, CardAndRosterFilesAreWholeOldOrNew)
{
    const struct Fault {
        const char* what;
        long long cardRoom, rosterRoom;
        int syncsLeft;
        bool renameFails;
    } faults[] = {{"disk full at once", 0, 0, -1, false},    {"disk full mid-file", 300, 20, -1, false},
                  {"room for one file", 600, 50, -1, false}, {"sync fails", -1, -1, 0, false},
                  {"second sync fails", -1, -1, 1, false},   {"rename fails", -1, -1, -1, true}};
    for (const Fault& f : faults) {
        folder.write("Horses", cardText());
        folder.write("Horsesbackup", cardText());
        race.card().openCard();
        std::vector<HorseRow> rows = card();
        rows[0].name = "RED ROVER";
        disk = FailingDisk{};
        disk.room = f.cardRoom;
        disk.syncsLeft = f.syncsLeft;
        disk.renameFails = f.renameFails;
        race.channels().useCalls(&disk);
        EXPECT_TRUE(threw([&] { race.card().updateCard(rows); })) << f.what;
        race.channels().useCalls(nullptr);
        for (const char* name : {"Horses", "Horsesbackup"}) {
            const std::string text = folder.read(name);
            EXPECT_TRUE(text == cardText() || text == cardText("RED ROVER")) << name << ", " << f.what;
            EXPECT_FALSE(folder.exists(std::string(name) + ".new")) << name << ", " << f.what;
        }

        folder.write("Bettors", Roster);
        folder.write("Bettorsbackup", Roster);
        race.roster().openRoster();
        ASSERT_TRUE(race.roster().addBettor("BROWN-ANN").added);
        disk = FailingDisk{};
        disk.room = f.rosterRoom;
        disk.syncsLeft = f.syncsLeft;
        disk.renameFails = f.renameFails;
        race.channels().useCalls(&disk);
        EXPECT_TRUE(threw([&] { race.roster().saveRoster(); })) << f.what;
        race.channels().useCalls(nullptr);
        for (const char* name : {"Bettors", "Bettorsbackup"}) {
            const std::string text = folder.read(name);
            EXPECT_TRUE(text == Roster || text == Roster + "3,\"BROWN-ANN\"\r\n")
                << name << ", " << f.what << ": " << text;
        }
    }
}

namespace {

// Renames onto one file fail (its backup cannot be replaced); every other works.
struct BackupCannotBeReplaced : FileSystemCalls {
    std::string name;
    int rename(const char* from, const char* to) override
    {
        if (std::string(to).ends_with("/" + name)) {
            errno = EIO;
            return -1;
        }
        return FileSystemCalls::rename(from, to);
    }
};

} // namespace

// A change of phase is shown as made only once Night and its backup both
// hold it: the start takes the later phase of the two, so a Reopen Betting
// kept in Night alone would be closed again at the next start.
TEST_F(Durability, APhaseChangeIsMadeOnlyWhenItsBackupIsWritten)
{
    ASSERT_EQ(race.gate().closeBetting(), "");
    BackupCannotBeReplaced failing;
    failing.name = "Nightbackup";
    race.channels().useCalls(&failing);
    EXPECT_THROW(race.gate().reopenBetting(), FileError);
    EXPECT_EQ(race.gate().phase(), Phase::Closed);
    race.channels().useCalls(nullptr);
    Race again(folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); });
    again.setDataDir(folder.path());
    again.recovery().recover();
    EXPECT_EQ(again.gate().phase(), Phase::Closed);
    // With the backup writable again, the reopen goes through and stands.
    EXPECT_EQ(again.gate().reopenBetting(), "");
    Race third(folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); });
    third.setDataDir(folder.path());
    third.recovery().recover();
    EXPECT_EQ(third.gate().phase(), Phase::Betting);
}

// A receipt whose number cannot be counted (a full disk, a read-only stick)
// prints without a serial and is not kept: the next receipt takes the
// number, and a scan of it can only ever find its own bettor.
TEST_F(Durability, AReceiptThatCannotBeNumberedCarriesNoSerial)
{
    const auto payFor = [&](const std::string& name, int post) {
        race.openForBetting();
        EXPECT_EQ(race.desk().startTurn(name), "");
        EXPECT_EQ(race.desk().placeBet(post, Win, 5).outcome, PlacedBet::Outcome::Placed);
        return race.desk().payTurn();
    };
    const auto serialLine = [](const Document& receipt) {
        for (const std::string& line : receipt)
            if (line.rfind("SERIAL ", 0) == 0) return line;
        return std::string();
    };
    const TurnPayment before = payFor("JONES-MARY", 4);
    ASSERT_NE(serialLine(before.receipt), "");
    BackupCannotBeReplaced failing;
    failing.name = "Receipts";
    race.channels().useCalls(&failing);
    const TurnPayment unnumbered = payFor("SMITH-JOHN", 3);
    race.channels().useCalls(nullptr);
    EXPECT_NE(unnumbered.receiptNotKept.find("count could not be written"), std::string::npos)
        << unnumbered.receiptNotKept;
    EXPECT_EQ(serialLine(unnumbered.receipt), "");
    EXPECT_EQ(unnumbered.collect, 5);
    // REPRINT RECEIPT with nobody shown reprints that receipt, not the one before it.
    const auto reprint = race.receipts().lastReceipt(race.desk().unkeptReceipt());
    ASSERT_EQ(reprint.size(), 1u);
    const auto names = [](const Document& d) {
        std::string all;
        for (const std::string& line : d) all += line + "\n";
        return all;
    };
    EXPECT_NE(names(reprint[0]).find("SMITH-JOHN"), std::string::npos) << names(reprint[0]);
    EXPECT_EQ(serialLine(reprint[0]), "");
    const TurnPayment next = payFor("JONES-MARY", 4);
    EXPECT_EQ(next.receiptNotKept, "");
    const std::string serial = serialLine(next.receipt);
    ASSERT_NE(serial, "");
    std::string digits;
    for (const char c : serial)
        if (c >= '0' && c <= '9') digits += c;
    EXPECT_EQ(race.receipts().scan(digits).receipt.name, "JONES-MARY");
    const ReceiptBookRead book = race.store().readReceipts();
    ASSERT_EQ(book.receipts.size(), 2u);
    EXPECT_EQ(book.receipts[0].name, "JONES-MARY");
    EXPECT_EQ(book.receipts[1].name, "JONES-MARY");
    EXPECT_EQ(book.receipts[1].number, 2);
}
