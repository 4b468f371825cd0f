/*
 * Builds the race out of cooperating parts that share one folder state and one money store, and
 * carries out start-up, change of folder, restore from backup and reloading. Most of the work is
 * handed to those parts; what is settled here is the order of steps, which channels are closed
 * first, and which listeners hear of the change. File errors reach the caller, except in the
 * display and shared-desk reloads, which carry on with what could be read.
 */
#include "race.h"

#include "ledger.h"
#include "readers.h"

#include "core/datafiles.h"

#include <algorithm>

namespace stridemark {

// A null store means the race keeps its money in files in its own folder. Several parts take each
// other as arguments, so whichever is built first receives one not yet constructed: their
// constructors may hold on to it but must not use it.
Race::Race(std::string defaultFolder, CurrencyFormat currency, std::unique_ptr<MoneyStore> store)
    : folder_(std::move(defaultFolder), std::move(currency)),
      store_(store ? std::move(store) : std::make_unique<FileMoneyStore>(folder_)), ledger_(folder_, *store_),
      card_(folder_, ledger_, roster_, night_), roster_(folder_, ledger_, night_),
      desk_(folder_, *store_, ledger_, card_, roster_, night_), settlement_(folder_, *store_, roster_, night_),
      night_(folder_, *store_, ledger_, card_, roster_, desk_, settlement_),
      recovery_(folder_, ledger_, desk_, settlement_, night_)
{
    folder_.shared = store_->sharedFiles();
}

bool Race::readInit()
{
    fillPoolColours(folder_.state);
    folder_.files.close(InitChannel);
    folder_.state.bannerText = "Stridemark";
    // Set before Init is read, so a first start, which returns false, still has a folder to work
    // in.
    folder_.state.dataDir = folder_.defaultFolder;
    if (!readInitFile(folder_.state, folder_.files, folder_.defaultFolder + "Init")) return false;
    // File names are appended directly to dataDir: "races/friday" must become "races/friday/" for
    // Bets to be found inside it.
    if (!folder_.state.dataDir.empty() && folder_.state.dataDir.back() != '/') folder_.state.dataDir += '/';
    return true;
}

void Race::createFolder(const std::string& folder)
{
    try {
        // This error also passes through the catch below, which rethrows every code but
        // PathFileAccess.
        if (folder.empty()) throwFileError(errc::PathNotFound);
        createDirectory(folder);
    } catch (const FileError& e) {
        if (e.code != errc::PathFileAccess) throw; // 75: the folder is there already
    }
}

void Race::changeBanner(const std::string& text)
{
    folder_.state.bannerText = text;
    folder_.writeInit(WorkChannel);
}

void Race::useNewFolder(const std::string& folder)
{
    // The folder is created first, so a failure there leaves dataDir on the old race. The name is
    // used as given, with no '/' added as readInit does.
    during(FileOp::Initialize, [&] {
        createFolder(folder);
        folder_.state.dataDir = folder;
        // Bets and its backup always belong to the same folder.
        folder_.files.close(BetsChannel);
        ensureBackupChannel(folder_.state, folder_.files);
    });
}

void Race::restoreFromBackup(Backup which)
{
    // Listeners are told only after the copy succeeds.
    during(FileOp::Restore, [&] {
        switch (which) {
        case Backup::Bets:
            folder_.files.close(BetsChannel);
            folder_.files.close(BackupChannel);
            try {
                copyFile(folder_.file("Betsbackup"), folder_.file("Bets"));
            } catch (const FileError&) {
                // Bets must still reach the backup after a failed copy.
                folder_.files.openAppend(BackupChannel, folder_.file("Betsbackup"));
                throw;
            }
            folder_.files.openAppend(BackupChannel, folder_.file("Betsbackup"));
            folder_.notify(&RaceListener::moneyChanged);
            break;
        case Backup::Horses:
            folder_.files.close(WorkChannel);
            copyFile(folder_.file("Horsesbackup"), folder_.file("Horses"));
            folder_.notify(&RaceListener::cardChanged);
            break;
        case Backup::Bettors:
            folder_.files.close(WorkChannel);
            copyFile(folder_.file("Bettorsbackup"), folder_.file("Bettors"));
            folder_.notify(&RaceListener::rosterChanged);
            break;
        case Backup::Settlement:
            store_->restoreFromBackups();
            folder_.notify(&RaceListener::resultsChanged);
            break;
        }
    });
}

void Race::readForDisplay()
{
    try {
        card_.load(FileOp::HorsesRead);
    } catch (const FileError&) {
        // The posts read before the damage are shown; Update Horses reports it.
    }
    // Read directly instead of through ledger_.load(), which can start missing bet files afresh; a
    // display must write nothing.
    const FileRead<BetRecord> ledger = readLedger(folder_.file("Bets"));
    try {
        fillLedger(folder_.state, ledger.records);
    } catch (const FileError&) {
        // A record for a post outside the card: the totals stop there, as
        // the betting screen's would; it reports the error when it opens.
    }
    folder_.notify(&RaceListener::cardChanged);
    folder_.notify(&RaceListener::moneyChanged);
}

void Race::openForBetting()
{
    // Nothing is caught here: the first load that fails stops the ones after it.
    card_.load(FileOp::HorsesRead);
    roster_.load(FileOp::BettorsRead, RaceRoster::MissingRoster::Empty);
    ledger_.load();
}

void Race::followOtherDesks()
{
    if (!folder_.shared) return;
    try {
        const std::vector<std::string> names = folder_.shared->bringIn(folder_.state.dataDir);
        const auto came = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
        // If only Scratched came in, the card is reloaded and the roster is not; the ledger is
        // reloaded on every call, whatever the names.
        if (came("Horses") || came("Scratched")) {
            card_.load(FileOp::CardRead);
            folder_.notify(&RaceListener::cardChanged);
        }
        if (came("Bettors")) roster_.load(FileOp::RosterRead, RaceRoster::MissingRoster::Create);
        ledger_.load();
    } catch (const FileError&) {
        // Told by the next action that reads or writes.
    }
    // Sent even when a load above failed, so views redraw from whatever is then in memory.
    folder_.notify(&RaceListener::resultsChanged);
    folder_.notify(&RaceListener::phaseChanged);
}

} // namespace stridemark
