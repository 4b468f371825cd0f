#include "betfiles.h"

#include "core/datafiles.h"
#include "core/recordform.h"

#include <algorithm>
#include <cmath>

namespace stridemark {

bool betLineReadsWhole(const std::string& line)
{
    try {
        RecordReader reader(line);
        const BetRecord bet = readBetRecord(reader);
        if (!reader.atEnd()) return false;
        const bool counted = bet.code >= Win && bet.code <= Show;
        return !counted || (bet.post >= 1 && bet.post <= PostCount);
    } catch (const FileError&) {
        return false;
    }
}


void writeBetRecords(FileChannels& files, const std::vector<BetRecord>& bets)
{
    std::string text;
    for (const BetRecord& bet : bets) text += formatRecord(betRecordFields(bet));
    const long long betsSize = files.size(BetsChannel);
    const long long backupSize = files.size(BackupChannel);
    try {
        files.appendText(BetsChannel, text);
        files.appendText(BackupChannel, text);
    } catch (const FileError&) {
        // A refused bet leaves nothing: not a record in one file and not in
        // the other, not a torn end that the next bet would be written onto.
        files.cutBack(BetsChannel, betsSize);
        files.cutBack(BackupChannel, backupSize);
        throw;
    }
}

std::optional<TornTail> cutTornTail(const std::string& path)
{
    if (!fileExists(path)) return std::nullopt;
    const std::string text = readWholeFile(path);
    const std::size_t lineEnd = text.rfind('\n');
    const std::size_t keep = lineEnd == std::string::npos ? 0 : lineEnd + 1;
    if (keep == text.size()) return std::nullopt;
    TornTail torn{path + ".torn", text.substr(keep)};
    // The cut bytes are kept before they leave the file.
    appendToFile(torn.sideFile, torn.bytes);
    truncateFile(path, static_cast<long long>(keep));
    return torn;
}

namespace {

// A bet record reaches Bets first and Betsbackup second, so a crash between
// the two leaves the backup short of Bets' last records. When the backup is
// exactly the start of Bets, those whole records are copied to it.
void catchUpBackup(const RaceState& race, FileChannels& files)
{
    std::string bets, copy;
    try {
        bets = readWholeFile(dataFile(race, "Bets"));
        copy = readWholeFile(files.path(BackupChannel));
    } catch (const FileError&) {
        return; // nothing to level: one of the two cannot be read
    }
    const bool recordEnd = copy.empty() || (copy.size() >= 2 && copy.compare(copy.size() - 2, 2, "\r\n") == 0);
    if (copy.size() >= bets.size() || !recordEnd || bets.compare(0, copy.size(), copy) != 0) return;
    // Only records that read whole go: a damaged record copied into the
    // backup would take away the one copy that can repair Bets.
    std::size_t end = copy.size();
    for (;;) {
        const std::size_t lineEnd = bets.find("\r\n", end);
        if (lineEnd == std::string::npos || !betLineReadsWhole(bets.substr(end, lineEnd - end))) break;
        end = lineEnd + 2;
    }
    if (end > copy.size()) files.appendText(BackupChannel, bets.substr(copy.size(), end - copy.size()));
}

} // namespace

void ensureBackupChannel(const RaceState& race, FileChannels& files)
{
    const std::string backup = dataFile(race, "Betsbackup");
    if (files.mode(BackupChannel) != FileChannels::Mode::Append || files.path(BackupChannel) != backup) {
        files.openAppend(BackupChannel, backup);
        catchUpBackup(race, files);
    }
}

std::string takeBackRecord(int index, const BetRecord& minus)
{
    return formatRecord({Field::numberField(index), Field::numberField(minus.bettor), Field::numberField(minus.post),
                         Field::numberField(minus.code), Field::numberField(minus.amount)});
}

void markTakenBack(const std::string& path, int index, const BetRecord& minus)
{
    appendToFile(path, takeBackRecord(index, minus));
}

std::vector<bool> takenBackRecords(const std::string& path, const std::vector<BetRecord>& records)
{
    std::vector<bool> taken(records.size(), false);
    if (!fileExists(path)) return taken;
    std::string text;
    try {
        text = readWholeFile(path);
    } catch (const FileError&) {
        return taken; // counted as refunds, as before the file was kept
    }
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        try {
            RecordReader r(text.substr(start, end - start + 1));
            const int index = r.readWhole();
            BetRecord minus;
            minus.bettor = r.readWhole();
            minus.post = r.readWhole();
            minus.code = r.readWhole();
            minus.amount = r.readNumber();
            if (index >= 0 && static_cast<std::size_t>(index) < records.size() && minus.amount < 0 &&
                records[static_cast<std::size_t>(index)] == minus)
                taken[static_cast<std::size_t>(index)] = true;
        } catch (const FileError&) {
            // A line cut off or edited: that minus record counts as a refund.
        }
    }
    return taken;
}

void createBetFiles(const RaceState& race, FileChannels& files)
{
    files.close(BetsChannel);
    files.close(BackupChannel);
    if (fileExists(dataFile(race, TakebacksFile))) deleteFile(dataFile(race, TakebacksFile));
    // Bets afresh never takes the backup's bets with it.
    if (fileHoldsRecords(dataFile(race, "Betsbackup")))
        renameFile(dataFile(race, "Betsbackup"), keptAsidePath(dataFile(race, "Betsbackup"), ".old"));
    files.openOutput(BetsChannel, dataFile(race, "Bets"));
    files.openOutput(BackupChannel, dataFile(race, "Betsbackup"));
    files.openAppend(BetsChannel, dataFile(race, "Bets"));
    files.openAppend(BackupChannel, dataFile(race, "Betsbackup"));
}

} // namespace stridemark
