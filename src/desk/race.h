#pragma once

#include "betledger.h"
#include "bettingdesk.h"
#include "desk/night/nightrecord.h"
#include "racecard.h"
#include "racefolder.h"
#include "racerecovery.h"
#include "raceroster.h"
#include "receiptscan.h"
#include "settlement.h"

#include <memory>
#include <set>
#include <string>

namespace stridemark {

// The race the program runs, put together from its parts over one owner of
// its files. Each part is named for what the screens do with it: the card,
// the roster, the ledger of bets, the betting desk, the settlement and
// payments, the night's record, and the recovery at start-up. Every
// operation the operator can carry out is a member of one part; each changes
// the files and the tables, tells the listeners, and returns what the screen
// shows or prints. Failures are FileError marked with their file step.
// What is left here is the race's administration: Init, the data folder,
// the banner and the backups.
class Race {
public:
    // The race's money is kept in the data folder's files, or in the store
    // given (the database several desks share).
    Race(std::string defaultFolder, CurrencyFormat currency, std::unique_ptr<NightStore> store = nullptr);
    Race(const Race&) = delete;
    Race& operator=(const Race&) = delete;

    RaceCard& card() { return card_; }
    RaceRoster& roster() { return roster_; }
    BetLedger& ledger() { return ledger_; }
    BettingDesk& desk() { return desk_; }
    const BettingDesk& desk() const { return desk_; }
    Settlement& settlement() { return settlement_; }
    const Settlement& settlement() const { return settlement_; }
    NightRecord& night() { return night_; }
    const NightRecord& night() const { return night_; }
    PhaseGate& gate() { return gate_; }
    const PhaseGate& gate() const { return gate_; }
    RaceRecovery& recovery() { return recovery_; }
    // The pay desk's scan of a receipt, and reprints.
    ReceiptScanner& receipts() { return receipts_; }

    const RaceState& state() const { return folder_.state; }
    // The race whose bets the screens last read (the race they show).
    const RaceIdentity& shownRace() const { return folder_.ledgerRace; }
    const std::string& dataDir() const { return folder_.state.dataDir; }
    // Where the data file of that name is: the data folder's, but for the
    // card, the roster and the scratches of a shared night, whose working
    // copies are kept apart from it.
    std::string fileOf(const std::string& name) const { return folder_.file(name); }
    const std::string& defaultFolder() const { return folder_.defaultFolder; }
    std::string file(const char* name) const { return folder_.file(name); }
    // The time as the race's files write it (a fixed clock in tests).
    std::string now() const { return folder_.now(); }
    // Where the race's money is kept.
    NightStore& store() { return *store_; }
    // The file channels, for tests that take a file away under an open screen.
    FileChannels& channels() { return folder_.files; }
    void setClock(RaceFolder::Clock clock) { folder_.setClock(std::move(clock)); }
    void setNightNumbers(RaceFolder::NightNumbers numbers) { folder_.setNightNumbers(std::move(numbers)); }
    void setStepHook(RaceFolder::StepHook hook) { folder_.setStepHook(std::move(hook)); }
    void addListener(RaceListener* listener) { folder_.addListener(listener); }
    void removeListener(RaceListener* listener) { folder_.removeListener(listener); }

    // The banner, the pool colours and Init from the default folder; false
    // when there is no Init there (the first start).
    bool readInit();
    // Creates the folder for the race's files; 75 (it exists) is success.
    static void createFolder(const std::string& folder);
    void setDataDir(const std::string& folder) { folder_.state.dataDir = folder; }
    void writeInit() { folder_.writeInit(); }
    void changeBanner(const std::string& text);
    // A new race in folder: the folder created and used from now on.
    void useNewFolder(const std::string& folder);
    using Backup = NightStore::Backup;
    // The file replaced by its backup; the refusal (nothing replaced) when
    // the backup may not replace it now (a card that would change after
    // the off, a backup that is missing).
    std::string restoreFromBackup(Backup which);
    // Results and Payments replaced by whichever of their backups is there;
    // says which were replaced.
    std::string restoreSettlement();
    void closeFiles() { folder_.files.closeAll(); }

    // Card, roster and ledger for the betting and results screens. Missing
    // Horses and Bettors files read as empty; a missing Bets file starts both
    // bet files afresh.
    void openForBetting();
    // On a shared night: what the other desks changed (the card, the roster,
    // the night's record, the bets, the phase, the payments) read into this
    // desk's tables, and the screens told. changed: what the store said was
    // changed (takeChanges), so that only that is read again; everything
    // when empty. A server that cannot be reached is told by the next
    // action, not here.
    void followOtherDesks(const std::set<std::string>& changed = {});
    // Whether the race's money is shared with other desks: the desk is
    // present on the hall's server.
    bool shared() const { return store_->presence() != nullptr; }
    // The shared night written into folder in the form of the files (Init,
    // Night, the card, the roster, the bets, the result, the payments, each
    // with its backup, the receipts' count and the night's record), so that a
    // single desk can go on from it (--data-dir folder). Returns the number of
    // bet records written.
    int exportNight(const std::string& folder);
    // A night kept on files in folder moved onto the shared night, which must
    // not have begun: its race, bets, result, payments, card, roster and
    // record. The folder is only read. Returns why not, or empty when moved.
    std::string moveNightFrom(const std::string& folder);

    // The card and the money as the files hold them, for a view that opens
    // while no screen has read them (the room's board). Nothing is written;
    // what a damaged file still holds is shown, and the screens that act on
    // the race report the damage.
    void readForDisplay();

private:
    RaceFolder folder_;
    std::unique_ptr<NightStore> store_;
    BetLedger ledger_;
    RaceCard card_;
    RaceRoster roster_;
    BettingDesk desk_;
    Settlement settlement_;
    NightRecord night_;
    PhaseGate gate_;
    RaceRecovery recovery_;
    ReceiptScanner receipts_;
};

} // namespace stridemark
