/*
 * Joins the parts of a desk's night (card, roster, ledger, betting, settlement, record, gate,
 * recovery, receipts) over one folder and one store, and carries out what concerns several of them
 * at once. Data goes from the store into the parts by their load calls, and the screens then hear
 * of it through the folder's listeners. Restoring a backup, following the other desks and moving a
 * night in or out all keep to that path. Refusals come back as text, while file failures are
 * thrown as FileError except where a function catches them to go on with what could be read.
 */
#include "race.h"

#include "deskfolder.h"
#include "nightcopy.h"
#include "readers.h"
#include "night/bets.h"


#include <algorithm>

namespace stridemark {

// Without a store given, the night is kept in the data folder's files. The parts refer to one
// another in a circle (card_ takes gate_, gate_ takes desk_, desk_ takes card_), so some are bound
// before they are constructed: a part's constructor may keep such a reference but must not call
// through it.
Race::Race(std::string defaultFolder, CurrencyFormat currency, std::unique_ptr<NightStore> store)
    : folder_(std::move(defaultFolder), std::move(currency)),
      store_(store ? std::move(store) : nightInDataFolder(folder_)), ledger_(folder_, *store_),
      card_(folder_, ledger_, roster_, gate_), roster_(folder_, ledger_, gate_),
      desk_(folder_, *store_, ledger_, card_, roster_, gate_), settlement_(folder_, *store_, roster_, night_, gate_),
      night_(folder_, *store_, ledger_, card_, roster_, desk_, settlement_, gate_),
      gate_(folder_, *store_, desk_, settlement_, night_),
      recovery_(folder_, *store_, ledger_, card_, roster_, desk_, settlement_, night_, gate_),
      receipts_(folder_, *store_, settlement_, night_, gate_)
{
    // Borrowed only: store_ keeps the ownership, so a store put in its place later would have to
    // be set here again.
    folder_.lists = store_.get();
}

bool Race::readInit()
{
    fillPoolColours(folder_.state);
    folder_.state.bannerText = "Stridemark";
    return readDeskInit(folder_);
}

void Race::createFolder(const std::string& folder)
{
    makeFolder(folder);
}

void Race::changeBanner(const std::string& text)
{
    folder_.state.bannerText = text;
    writeDeskInit(folder_, WorkChannel);
}

void Race::useNewFolder(const std::string& folder)
{
    // The folder is made before dataDir names it, so a failure thrown there leaves the desk on its
    // old folder. The store is told last, once dataDir holds the new path.
    during(FileOp::Initialize, [&] {
        createFolder(folder);
        folder_.state.dataDir = folder;
        store_->followDataFolder();
    });
}

std::string Race::restoreFromBackup(Backup which)
{
    const NightStore::BackupUsed used = during(FileOp::Restore, [&] {
        return store_->useBackup(which, [&](const std::vector<HorseRow>& backup) {
            // The card is read again first, so that the backup is judged against the card as kept
            // now and not one loaded earlier.
            card_.load(FileOp::HorsesRead);
            return card_.changeRefusal(backup);
        });
    });
    if (!used.refusal.empty()) return used.refusal;
    switch (which) {
    case Backup::Bets:
        folder_.notify(&RaceListener::moneyChanged);
        break;
    case Backup::Horses:
        folder_.notify(&RaceListener::cardChanged);
        card_.load(FileOp::HorsesRead);
        break;
    case Backup::Bettors:
        folder_.notify(&RaceListener::rosterChanged);
        break;
    case Backup::Settlement:
        folder_.notify(&RaceListener::resultsChanged);
        break;
    }
    return {};
}

// Both outcomes return text, so an empty string is not the sign of success here as it is in
// restoreFromBackup.
std::string Race::restoreSettlement()
{
    const NightStore::BackupUsed used = during(FileOp::Restore, [&] {
        return store_->useBackup(Backup::Settlement, [](const std::vector<HorseRow>&) { return std::string(); });
    });
    folder_.notify(&RaceListener::resultsChanged);
    return used.refusal.empty() ? used.done : used.refusal;
}

void Race::readForDisplay()
{
    try {
        card_.load(FileOp::HorsesRead);
    } catch (const FileError&) {
        // The posts read before the damage are shown; Update Horses reports it.
    }
    // A failed read is carried inside the FileRead; the records that came with it are still
    // totalled.
    const FileRead<BetRecord> ledger = store_->readBets();
    try {
        fillLedger(folder_.state, ledger.records);
    } catch (const FileError&) {
        // A record for a post outside the card: the totals stop there, as
        // the betting screen's would; it reports the error when it opens.
    }
    folder_.notify(&RaceListener::cardChanged);
    folder_.notify(&RaceListener::moneyChanged);
}

// Unlike readForDisplay, a FileError goes through to the caller; the held reads are released even
// then, by the destructor.
void Race::openForBetting()
{
    // One moment of the night: each of its reads made once.
    const ReadsHeld held(*store_);
    card_.load(FileOp::HorsesRead);
    roster_.load(FileOp::BettorsRead, RaceRoster::MissingRoster::Empty);
    ledger_.load();
}

// An empty set means anything may have changed, so everything is looked at. With only "bets" the
// ledger is loaded and no listener is called from here; with only "payments" nothing is loaded and
// resultsChanged goes out.
void Race::followOtherDesks(const std::set<std::string>& changed)
{
    if (!shared()) return;
    const auto any = [&](std::initializer_list<const char*> tables) {
        if (changed.empty()) return true;
        for (const char* table : tables)
            if (changed.count(table)) return true;
        return false;
    };
    // A bet elsewhere is the ledger read again, nothing more; the card and
    // the roster only when their rows changed, the record when a race did.
    const bool files = any({"card_posts", "roster", "scratches", "races"});
    const bool race = any({"race_in_progress"});
    try {
        if (files) {
            const ListsMoved moved = store_->takeListChanges();
            if (moved.card || moved.scratches) {
                card_.load(FileOp::CardRead);
                folder_.notify(&RaceListener::cardChanged);
            }
            if (moved.roster) roster_.load(FileOp::RosterRead, RaceRoster::MissingRoster::Create);
        }
        if (files || race || any({"bets"})) ledger_.load();
    } catch (const FileError&) {
        // Told by the next action that reads or writes.
    }
    // Outside the try, so the screens are told even when a load above failed.
    if (files || race || any({"results", "payments"})) folder_.notify(&RaceListener::resultsChanged);
    if (race) folder_.notify(&RaceListener::phaseChanged);
}

// Returns the number of bet records the store reads for the race in progress, not for the whole
// night. A folder that already holds a begun night is refused by a throw.
int Race::exportNight(const std::string& folder)
{
    std::string to = folder;
    if (!to.empty() && to.back() != '/') to += '/';
    createFolder(to);
    followOtherDesks();
    const std::unique_ptr<NightInFolder> exported = nightInFolder(to);
    if (const std::string why = copyNight(*store_, exported->store()); !why.empty())
        throw FileError(errc::FileAlreadyExists, "The night cannot be exported into " + to + ": " + why + ".",
                        FileOp::None);
    // Init naming the folder itself, as a single desk started on it expects.
    exported->folder().state.bannerText = folder_.state.bannerText;
    exported->folder().writeInit();
    return static_cast<int>(store_->readBets().records.size());
}

std::string Race::moveNightFrom(const std::string& folder)
{
    if (!shared()) return "This desk is not on a shared night.";
    std::string from = folder;
    if (!from.empty() && from.back() != '/') from += '/';
    if (nightBegun(*store_))
        return "The shared night has begun already: a night kept on files can only be moved onto a server whose "
               "night has not begun.";
    const std::unique_ptr<NightInFolder> files = nightInFolder(from);
    // Checked here because copyNight looks at the bets' problem but not at a damaged payment
    // record, and a payment left behind would make a paid winner look unpaid.
    const PaymentsRead payments = files->store().readPayments();
    if (payments.damagedRecord) return "The Payments file of " + from + " cannot be read whole.";
    if (const std::string why = copyNight(files->store(), *store_); !why.empty())
        return "The night of " + from + " cannot be moved: " + why;
    // Called with no tables named, so this desk loads the whole of the night just moved in.
    followOtherDesks();
    return {};
}

} // namespace stridemark
