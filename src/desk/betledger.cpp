// The race's bets on file: reading them, appending refunds, cutting torn
// records off, a lost Bets file, and emptying both files for the next race.

#include "betledger.h"

#include "ledger.h"
#include "readers.h"
#include "night/roster.h"

#include "core/datafiles.h"
#include "printing/refundlist.h"

namespace stridemark {

namespace {

std::string tornNotice(const std::string& name, const TornTail& torn)
{
    const auto slash = torn.sideFile.find_last_of('/');
    const std::string side = slash == std::string::npos ? torn.sideFile : torn.sideFile.substr(slash + 1);
    return "The last record of " + name +
           " was cut off part-way: the power went, or the program was stopped, while a bet was being written. "
           "That bet was never shown as placed. It has been taken off " +
           name + " and its " + std::to_string(torn.bytes.size()) + " characters are kept in " + side +
           " in the data folder; every bet before it is there.";
}

} // namespace

namespace {

// The first record of a Bets text that does not read whole (from 1), and
// its line; record 0 when every record reads whole.
std::pair<int, std::string> firstDamagedRecord(const std::string& text)
{
    int record = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        ++record;
        if (!betLineReadsWhole(line)) return {record, line};
    }
    return {0, {}};
}

} // namespace

bool BetLedger::betsOnFile() const
{
    // The race's bets as the store holds them; bets that cannot be read
    // whole, or a server away, count as bets, so that nothing is cleared on
    // a guess.
    try {
        const FileRead<BetRecord> bets = store_.readBets();
        return !bets.records.empty() || (bets.failure && !bets.missing);
    } catch (const FileError&) {
        return true;
    }
}

std::set<int> BetLedger::bettorNumbersInBets() const
{
    std::set<int> numbers;
    for (const BetRecord& bet : store_.readBets().records) numbers.insert(bet.bettor);
    return numbers;
}

bool BetLedger::load()
{
    RaceState& state = folder_.state;
    folder_.files.close(BetsChannel);
    mendBetFiles();
    // The ledger holds the bets of one race, and knows which: a bet made
    // from it is for that race and no other, whatever the night did since.
    std::optional<RaceInProgress> race;
    try {
        race = store_.readRaceInProgress();
    } catch (const FileError&) {
        // A Night file that cannot be read: the race is told by the menu.
    }
    folder_.ledgerRace = race ? race->race : RaceIdentity{};
    FileRead<BetRecord> read = store_.readBetsOf(folder_.ledgerRace);
    const bool existed = !read.missing;
    if (read.missing) {
        during(FileOp::BetsOpen, [&] { createBetFiles(state, folder_.files); });
        read.failure.reset();
    }
    // The totals and odds follow what could be read, also when the read
    // stopped part-way; the operation stops there with the error report.
    try {
        fillLedger(state, read.records);
    } catch (FileError& e) {
        if (!read.failure) read.failure = e;
        if (read.failure->op == FileOp::None) read.failure->op = FileOp::BetsRead;
    }
    folder_.notify(&RaceListener::moneyChanged);
    folder_.betsUnreadable.clear();
    if (read.failure && !read.missing &&
        (read.failure->code == errc::TypeMismatch || read.failure->code == errc::InputPastEnd)) {
        // Damage in the file, said as such: no bet or refund is written
        // after a record that cannot be read.
        const FileRead<BetRecord> backup = readLedger(folder_.file("Betsbackup"));
        int record = 0;
        try {
            record = firstDamagedRecord(readWholeFile(folder_.file("Bets"))).first;
        } catch (const FileError&) {
        }
        folder_.betsUnreadable =
            (record > 0 ? "Record " + std::to_string(record) + " of the Bets file" : std::string("The Bets file")) +
            " cannot be read: no bet can be placed or refunded until Bets is whole again. " +
            (backup.whole() && !backup.missing
                 ? "Use Backup Files on the main menu replaces Bets with Betsbackup, which reads whole."
                 : "Betsbackup cannot repair it either: ask for help before any more bets are taken.");
        throw FileError(read.failure->code, folder_.betsUnreadable, read.failure->op);
    }
    if (read.failure) throw *read.failure;
    during(FileOp::BetsAppend, [&] {
        folder_.files.openAppend(BetsChannel, folder_.file("Bets"));
        ensureBackupChannel(state, folder_.files);
    });
    return existed;
}

void BetLedger::openBackupChannel()
{
    mendBetFiles();
    try {
        reportDamagedBets();
    } catch (const FileError&) {
        // Bets cannot be read at all: the betting screen reports it.
    }
    folder_.files.close(BackupChannel);
    ensureBackupChannel(folder_.state, folder_.files);
}

void BetLedger::reportDamagedBets()
{
    const std::string path = folder_.file("Bets");
    if (!fileExists(path)) return;
    const std::string text = readWholeFile(path);
    const auto [record, line] = firstDamagedRecord(text);
    if (record == 0) return;
    // The file as it is stays for whoever looks into it; Betsbackup,
    // which never takes a record that does not read whole, can repair it.
    const std::string kept = folder_.file("Bets.damaged");
    std::string copy = "A copy is kept as Bets.damaged in the data folder. ";
    try {
        if (!fileExists(kept) || readWholeFile(kept) != text) copyFile(path, kept);
    } catch (const FileError&) {
        copy.clear(); // a read-only folder: Bets itself is left as it is
    }
    const FileRead<BetRecord> backup = readLedger(folder_.file("Betsbackup"));
    folder_.notices.push_back(
        "Record " + std::to_string(record) + " of the Bets file cannot be read (\"" + line.substr(0, 40) +
        "\"): no bet can be placed or refunded until Bets is whole again. " + copy +
        (backup.whole() && !backup.missing
             ? "Betsbackup reads whole (" + std::to_string(backup.records.size()) +
                   (backup.records.size() == 1 ? " record" : " records") +
                   "): Use Backup Files on the main menu replaces Bets with it."
             : "Betsbackup cannot repair it either: ask for help before any more bets are taken."));
}

void BetLedger::reopenForAppend()
{
    during(FileOp::BetsAppend, [&] {
        folder_.files.close(BetsChannel);
        folder_.files.openAppend(BetsChannel, folder_.file("Bets"));
        ensureBackupChannel(folder_.state, folder_.files);
    });
}

Committed BetLedger::appendMinusBets(const std::vector<BetRecord>& minusBets, bool takeBack)
{
    // The refund's records go in one write per file: all of them or none, so
    // a refused refund has nothing on file to stand behind.
    reopenForAppend();
    folder_.passStep("refund bets");
    during(FileOp::BetsAppend, [&] { store_.appendBets(folder_.ledgerRace, minusBets, nullptr, takeBack); });
    folder_.files.close(BetsChannel);
    RaceState& state = folder_.state;
    for (const BetRecord& bet : minusBets) {
        state.betLedger(state.betCount) = bet;
        ++state.betCount;
        addToTotals(state, bet);
    }
    ComputeOdds(state);
    return {};
}

void BetLedger::beginRefund(const RefundIntent& intent)
{
    folder_.passStep("refund intent");
    during(FileOp::BetsAppend,
           [&] { folder_.files.writeSmallFile(folder_.file(RefundFile), refundIntentText(intent)); });
}

std::vector<BetRecord> BetLedger::betsOfRace(const RaceIdentity& race) const
{
    return store_.readBetsOf(race).records;
}

void BetLedger::endRefund()
{
    if (fileExists(folder_.file(RefundFile))) deleteFileSynced(folder_.file(RefundFile));
}

Document BetLedger::refundDocument(const std::string& title, int post) const
{
    Document lines = refundListHead(title);
    for (const BettorRow& row : folder_.state.bettorList) {
        if (row.number == 0 || row.number == DeletedBettor) continue;
        const double amount = netStake(folder_.state, row.number, post);
        if (amount != 0) lines.push_back(refundLine(row.name, amount, folder_.currency));
    }
    return lines;
}

void BetLedger::mendBetFiles()
{
    for (const char* name : {"Bets", "Betsbackup"}) {
        const std::optional<TornTail> torn = during(FileOp::BetsOpen, [&] { return cutTornTail(folder_.file(name)); });
        if (torn) folder_.notices.push_back(tornNotice(name, *torn));
    }
}

std::optional<LostBets> BetLedger::lostBets() const
{
    // Every step that empties Bets empties Betsbackup with it (a cut-off
    // one is finished first), so an empty Bets beside a backup with bets
    // has lost them as surely as a missing one.
    const bool emptied = fileExists(folder_.file("Bets"));
    if (emptied && fileHoldsRecords(folder_.file("Bets"))) return std::nullopt;
    const FileRead<BetRecord> backup = readLedger(folder_.file("Betsbackup"));
    if (backup.missing || (backup.records.empty() && !backup.failure)) return std::nullopt;
    LostBets lost;
    lost.emptied = emptied;
    lost.records = static_cast<int>(backup.records.size());
    for (const BetRecord& bet : backup.records) lost.money += bet.amount;
    return lost;
}

void BetLedger::recoverLostBets(bool restoreFromBackup)
{
    if (restoreFromBackup) {
        during(FileOp::Restore, [&] {
            folder_.files.close(BetsChannel);
            folder_.files.close(BackupChannel);
            copyFile(folder_.file("Betsbackup"), folder_.file("Bets"));
            folder_.files.openAppend(BackupChannel, folder_.file("Betsbackup"));
        });
    } else {
        during(FileOp::BetsOpen, [&] { createBetFiles(folder_.state, folder_.files); });
    }
    folder_.notify(&RaceListener::moneyChanged);
}

void BetLedger::clearInMemory()
{
    RaceState& state = folder_.state;
    state.clearLedger();
    state.clearHorseTotals();
    state.betCount = 1;
    ComputeOdds(state);
    folder_.notify(&RaceListener::moneyChanged);
}

} // namespace stridemark
