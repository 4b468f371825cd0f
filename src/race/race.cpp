#include "race.h"

#include "ledger.h"
#include "readers.h"

#include "core/datafiles.h"

#include <algorithm>

namespace stridemark {

Race::Race(std::string defaultFolder, CurrencyFormat currency)
    : defaultFolder_(std::move(defaultFolder)), currency_(std::move(currency))
{
}

void Race::addListener(RaceListener* listener) { listeners_.push_back(listener); }

void Race::removeListener(RaceListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void Race::notify(void (RaceListener::*change)())
{
    // A listener may stop listening while it is told (a screen closing).
    const std::vector<RaceListener*> listeners = listeners_;
    for (RaceListener* l : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) (l->*change)();
}

bool Race::readInit()
{
    fillPoolColours(state_);
    files_.close(InitChannel);
    state_.bannerText = "Stridemark";
    state_.dataDir = defaultFolder_;
    if (!readInitFile(state_, files_, defaultFolder_ + "Init")) return false;
    if (!state_.dataDir.empty() && state_.dataDir.back() != '/') state_.dataDir += '/';
    return true;
}

void Race::createFolder(const std::string& folder)
{
    try {
        if (folder.empty()) throwFileError(errc::PathNotFound);
        createDirectory(folder);
    } catch (const FileError& e) {
        if (e.code != errc::PathFileAccess) throw; // 75: the folder is there already
    }
}

void Race::setDataDir(const std::string& folder) { state_.dataDir = folder; }

void Race::writeInit() { writeInitFiles(InitChannel); }

void Race::writeInitFiles(int channel)
{
    writeInitFile(state_, files_, channel, file("Init"));
    if (state_.dataDir == defaultFolder_) return;
    try {
        if (!directoryExists(defaultFolder_)) createDirectory(defaultFolder_);
        writeInitFile(state_, files_, channel, defaultFolder_ + "Init");
    } catch (const FileError&) {
        // The race is still in its own folder; only the pointer to it is lost.
    }
}

void Race::openBackupChannel()
{
    mendBetFiles();
    files_.close(BackupChannel);
    ensureBackupChannel(state_, files_);
}

void Race::changeBanner(const std::string& text)
{
    state_.bannerText = text;
    writeInitFiles(WorkChannel);
}

void Race::useNewFolder(const std::string& folder)
{
    during(FileOp::Initialize, [&] {
        createFolder(folder);
        state_.dataDir = folder;
        // Bets and its backup always belong to the same folder.
        files_.close(BetsChannel);
        ensureBackupChannel(state_, files_);
    });
}

void Race::restoreFromBackup(Backup which)
{
    during(FileOp::Restore, [&] {
        switch (which) {
        case Backup::Bets:
            files_.close(BetsChannel);
            files_.close(BackupChannel);
            try {
                copyFile(file("Betsbackup"), file("Bets"));
            } catch (const FileError&) {
                // Bets must still reach the backup after a failed copy.
                files_.openAppend(BackupChannel, file("Betsbackup"));
                throw;
            }
            files_.openAppend(BackupChannel, file("Betsbackup"));
            notify(&RaceListener::moneyChanged);
            break;
        case Backup::Horses:
            files_.close(WorkChannel);
            copyFile(file("Horsesbackup"), file("Horses"));
            notify(&RaceListener::cardChanged);
            break;
        case Backup::Bettors:
            files_.close(WorkChannel);
            copyFile(file("Bettorsbackup"), file("Bettors"));
            notify(&RaceListener::rosterChanged);
            break;
        case Backup::Settlement:
            for (const char* name : {"Results", "Payments"}) {
                const std::string backup = file(name) + "backup";
                if (fileExists(backup)) copyFile(backup, file(name));
            }
            notify(&RaceListener::resultsChanged);
            break;
        }
    });
}

void Race::closeFiles() { files_.closeAll(); }

void Race::rewriteFile(const char* name, FileOp op, const std::vector<std::vector<Field>>& records)
{
    during(op, [&] {
        files_.close(WorkChannel);
        files_.openOutput(WorkChannel, file(name));
        try {
            for (const std::vector<Field>& record : records) files_.writeRecord(WorkChannel, record);
        } catch (const FileError&) {
            files_.close(WorkChannel); // drops the half-written new file; the old one stays
            throw;
        }
        files_.close(WorkChannel);
    });
}

bool Race::betsOnFile() const
{
    // Judged from the file: right after start-up the ledger in memory is empty
    // although the race may hold bets.
    return fileHoldsRecords(file("Bets"));
}

bool Race::loadLedger()
{
    files_.close(BetsChannel);
    mendBetFiles();
    FileRead<BetRecord> read = readLedger(file("Bets"));
    const bool existed = !read.missing;
    if (read.missing) {
        during(FileOp::BetsOpen, [&] { createBetFiles(state_, files_); });
        read.failure.reset();
    }
    // The totals and odds follow what could be read, also when the read
    // stopped part-way; the operation stops there with the error report.
    try {
        fillLedger(state_, read.records);
    } catch (FileError& e) {
        if (!read.failure) read.failure = e;
        if (read.failure->op == FileOp::None) read.failure->op = FileOp::BetsRead;
    }
    notify(&RaceListener::moneyChanged);
    if (read.failure) throw *read.failure;
    during(FileOp::BetsAppend, [&] {
        files_.openAppend(BetsChannel, file("Bets"));
        ensureBackupChannel(state_, files_);
    });
    return existed;
}

void Race::reopenBetsForAppend()
{
    during(FileOp::BetsAppend, [&] {
        files_.close(BetsChannel);
        files_.openAppend(BetsChannel, file("Bets"));
        ensureBackupChannel(state_, files_);
    });
}

void Race::readForDisplay()
{
    try {
        loadCard(FileOp::HorsesRead);
    } catch (const FileError&) {
        // The posts read before the damage are shown; Update Horses reports it.
    }
    const FileRead<BetRecord> ledger = readLedger(file("Bets"));
    try {
        fillLedger(state_, ledger.records);
    } catch (const FileError&) {
        // A record for a post outside the card: the totals stop there, as
        // the betting screen's would; it reports the error when it opens.
    }
    notify(&RaceListener::cardChanged);
    notify(&RaceListener::moneyChanged);
}

void Race::openForBetting()
{
    loadCard(FileOp::HorsesRead);
    loadRoster(FileOp::BettorsRead, MissingRoster::Empty);
    loadLedger();
}

} // namespace stridemark
