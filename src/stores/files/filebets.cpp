// The race's bets as the data folder keeps them: Bets and Betsbackup held
// open for appending, a torn last record cut off, damage told, and a Bets
// file lost while its backup holds bets.

#include "stores/files/filenightstore.h"

#include "stores/files/betfiles.h"
#include "stores/files/listfiles.h"

#include "core/datafiles.h"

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

void FileNightStore::mendBets()
{
    for (const char* name : {"Bets", "Betsbackup"}) {
        const std::optional<TornTail> torn = during(FileOp::BetsOpen, [&] { return cutTornTail(folder_.file(name)); });
        if (torn) folder_.notices.push_back(tornNotice(name, *torn));
    }
}

void FileNightStore::startBets()
{
    during(FileOp::BetsOpen, [&] { createBetFiles(folder_.state, folder_.files); });
}

void FileNightStore::readyForBets()
{
    during(FileOp::BetsAppend, [&] {
        folder_.files.close(BetsChannel);
        folder_.files.openAppend(BetsChannel, folder_.file("Bets"));
        ensureBackupChannel(folder_.state, folder_.files);
    });
}

void FileNightStore::followDataFolder()
{
    // Bets and its backup always belong to the same folder.
    folder_.files.close(BetsChannel);
    ensureBackupChannel(folder_.state, folder_.files);
}

std::string FileNightStore::unreadableBets() const
{
    const FileRead<BetRecord> backup = readLedger(folder_.file("Betsbackup"));
    int record = 0;
    try {
        record = firstDamagedRecord(readWholeFile(folder_.file("Bets"))).first;
    } catch (const FileError&) {
    }
    return (record > 0 ? "Record " + std::to_string(record) + " of the Bets file" : std::string("The Bets file")) +
           " cannot be read: no bet can be placed or refunded until Bets is whole again. " +
           (backup.whole() && !backup.missing
                ? "Use Backup Files on the main menu replaces Bets with Betsbackup, which reads whole."
                : "Betsbackup cannot repair it either: ask for help before any more bets are taken.");
}

void FileNightStore::checkBetsAtStart()
{
    mendBets();
    try {
        reportDamagedBets();
    } catch (const FileError&) {
        // Bets cannot be read at all: the betting screen reports it.
    }
    folder_.files.close(BackupChannel);
    ensureBackupChannel(folder_.state, folder_.files);
}

void FileNightStore::reportDamagedBets()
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

std::optional<LostBets> FileNightStore::lostBets() const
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

void FileNightStore::recoverLostBets(bool restoreFromBackup)
{
    if (!restoreFromBackup) {
        startBets();
        return;
    }
    during(FileOp::Restore, [&] {
        folder_.files.close(BetsChannel);
        folder_.files.close(BackupChannel);
        copyFile(folder_.file("Betsbackup"), folder_.file("Bets"));
        folder_.files.openAppend(BackupChannel, folder_.file("Betsbackup"));
    });
}

} // namespace stridemark
