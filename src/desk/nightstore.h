#pragma once

#include "night/raceidentity.h"
#include "night/racebook.h"
#include "recordedrace.h"
#include "night/receiptbook.h"
#include "readers.h"
#include "keptsettlement.h"
#include "deskpresence.h"
#include "receiptkeeper.h"
#include "recordkeeper.h"
#include "turnkeeper.h"
#include "betkeeper.h"
#include "startkeeper.h"
#include "listkeeper.h"

#include "core/fileerror.h"
#include "core/racestate.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace stridemark {

// Where the night's money is kept: which race is in progress and its phase,
// its bets, its official result and its payments (each with the copy that a
// damaged one is brought back from, where there is one), the receipts, the
// turns, and where the store keeps it itself the night's record. The
// operations of the race ask the store, never the files: the single desk
// keeps it in the data folder's files (FileNightStore); several desks share
// one database (PgNightStore).
class NightStore : public ListKeeper, public ReceiptKeeper, public TurnKeeper, public RecordKeeper,
                   public StartKeeper, public BetKeeper {
public:
    virtual ~NightStore() = default;

    // Nothing before the folder's first race began; FileError when it cannot be read.
    // A read only: it never changes which race the desk is taken to know.
    virtual std::optional<RaceInProgress> readRaceInProgress() const = 0;
    // All or nothing: the old record stands when it fails. expected is the
    // race and phase the operation read before it decided (nothing: no race
    // had begun); where desks share the night, the change is refused
    // (RaceOvertaken) when another desk changed either since.
    virtual void writeRaceInProgress(const RaceInProgress& race, const std::optional<RaceInProgress>& expected) = 0;

    virtual FileRead<BetRecord> readBets() const = 0;
    // The bets of that race (the race in progress, as read just before).
    virtual FileRead<BetRecord> readBetsOf(const RaceIdentity& race) const { return (void)race, readBets(); }
    // Every record of the bets to both copies, synced, or to neither. race
    // is the race whose ledger the desk showed when the bets were made:
    // where desks share the night, bets for a race the night has left are
    // refused (RaceOvertaken), as are bets past the race's MaxBets records.
    // turn: the bets are a turn's first, which is written with them where any
    // desk finds it, should this desk stop before the turn is paid (the
    // single desk's Turn file says the same for itself).
    // takeBack: the record takes back a bet of the turn, before it was paid
    // for (neither bet nor refunded in the books).
    virtual void appendBets(const RaceIdentity& race, const std::vector<BetRecord>& bets,
                            const TurnStart* turn = nullptr, bool takeBack = false) = 0;
    // The race as the store keeps it (the files of its folder, or the
    // server's own rows): its book and its payments are worked out from
    // these alone, by the same rules on every store. Nothing when the store
    // holds no such race.
    virtual std::optional<RaceValues> valuesOfRace(const RaceIdentity& race) const = 0;
    // The store itself refuses a bet after the off, in the transaction that
    // would keep it: the desk need not ask for the phase first.
    virtual bool refusesBetsAfterTheOff() const { return false; }

    // The result kept (the files: Results).
    virtual ResultsRead readResult() const = 0;
    // The result of the race, then its backup.
    virtual void keepResult(const RaceIdentity& race, const PayoffInput& input) = 0;
    // The payments kept (the files: Payments).
    virtual PaymentsRead readPayments() const = 0;
    // Who has been paid in that race (the race in progress): where the store
    // keeps a second copy, what it holds when the first holds none of them.
    virtual std::vector<Payment> paidInRace(const RaceIdentity& race) const;
    // What stands in the way of paying the race in progress (now) from what
    // the store keeps: a result or payments that do not read whole, are of
    // another race, or hold less than their copy; the operator's text with
    // the way out, empty when nothing does.
    virtual std::string settlementProblem(const RaceInProgress& now) const;
    // The payment is kept, synced, before this returns; when only its backup
    // could not be written, that failure is returned (the payment stands).
    // onResult is the official result the payoff was worked out from: where
    // desks share the night, a payment on a result changed since, or for a
    // race no longer in progress, is refused (RaceOvertaken). The time kept
    // is written into payment.when (the server's clock where there is one).
    virtual std::optional<FileError> appendPayment(Payment& payment, const PayoffInput& onResult) = 0;
    // A winner of a race of the night's record (payment.race) paid, once:
    // refused (PermissionDenied) when the bettor was paid in that race
    // already. The files keep it in the race's folder of the record.
    virtual void appendLatePayment(Payment& payment) = 0;
    // Use Backup Files: a list, the bets, or the result and payments
    // replaced by the copy the store keeps of them. cardRefusal says why the
    // operations refuse a card (it would change after the off). refusal:
    // nothing was replaced, and why (a copy missing or damaged; none where
    // the server keeps the night); done: what was replaced, said as such.
    enum class Backup { Bets, Horses, Bettors, Settlement };
    struct BackupUsed {
        std::string refusal;
        std::string done;
    };
    virtual BackupUsed useBackup(Backup which,
                                 const std::function<std::string(const std::vector<HorseRow>&)>& cardRefusal) = 0;
    // Whether Use Backup Files on the result and payments would leave what
    // the race in progress can be paid from (offered only then).
    virtual bool settlementBackupHelps(const RaceInProgress& now) const
    {
        (void)now;
        return false;
    }
    // The race in progress's bets leave it, once the race is kept in the
    // night's record (or set aside by Initialize Files): emptied for the
    // next race, removed with a race called off. Nothing to do where the
    // bets are kept by race (the server: the next race has a stamp of its
    // own).
    enum class BetsEnd { NextRace, CalledOff, Initialize };
    virtual void clearBetsOfRace(BetsEnd how) { (void)how; }
    // The result and the payments end, once the race is kept in the night's record.
    virtual void removeSettlement() = 0;
    // Whether the result or the payments were ever kept (by a race begun
    // before races carried stamps, when the race in progress is not known).
    virtual bool holdsSettlement() const = 0;

    // A night moved in (an export, a night moved onto a server): the race
    // in progress kept whole from its values, on a night not yet begun. By
    // the store's own changes, one after the other; the files write theirs
    // whole.
    virtual void keepMovedRaceInProgress(const RaceInProgress& race, const RaceValues& values);
    // The race of the night's record as the store hands it over, the
    // values every store keeps (a called-off race has no result or payments).
    std::optional<RaceValues> valuesOfRecordedRace(const RecordedEntry& race) const;
    // Before Initialize Files clears it: whether the store holds any of the
    // card, the roster, the race's money or the night's receipts (nothing
    // to keep: no folder is made) ...
    struct NightToKeep {
        bool card = false, roster = false, money = false, receipts = false;
    };
    virtual bool holdsAnyOf(const NightToKeep& what);
    // ... and all of them kept as files in folder (ending in '/', made
    // beside and renamed by the caller once whole).
    virtual void keepAsFiles(const std::string& folder);
    // The desk's presence on the server where desks share the night (the
    // main window's: changes, keep-alive, state line, notices); none on the
    // single desk.
    virtual DeskPresence* presence() { return nullptr; }
    // The identity of the night the store keeps where desks share one;
    // empty where the data folder is the night.
    virtual std::string nightIdentity() const { return {}; }
    // What each desk of the night did, where desks share it, the desk as the
    // organiser named it: receipts printed and the money they collected,
    // winners paid. None where one desk keeps the night.
    struct DeskFigures {
        std::string desk;
        int receipts = 0;
        long long collected = 0, paid = 0; // cents
    };
    virtual std::vector<DeskFigures> figuresByDesk() const { return {}; }
};

// The store's reads held for as long as this lives: one moment of the night.
class ReadsHeld {
public:
    explicit ReadsHeld(NightStore& store) : store_(store) { store_.holdReads(true); }
    ~ReadsHeld() { store_.holdReads(false); }
    ReadsHeld(const ReadsHeld&) = delete;
    ReadsHeld& operator=(const ReadsHeld&) = delete;

private:
    NightStore& store_;
};

// What stands in the way of paying the race in progress (now) from its result
// and payments as read, and from backup (the payments' second copy, where
// the store keeps one).
std::string settlementProblemOf(const ResultsRead& results, const PaymentsRead& payments, const PaymentsRead& backup,
                                const RaceInProgress& now);

} // namespace stridemark
