#pragma once

#include "desk/nightcopy.h"
#include "desk/racefolder.h"
#include "stores/files/listfiles.h"

namespace stridemark {

// The night in the data folder's files: the race in progress in Night, its
// money in Bets and Betsbackup, Results and Resultsbackup, Payments and
// Paymentsbackup; the card, the roster and the scratches in Horses,
// Bettors (each with its backup) and Scratched; the night's receipts in
// Receiptbook.
class FileNightStore : public NightStore {
public:
    explicit FileNightStore(RaceFolder& folder) : folder_(folder) {}

    std::optional<RaceInProgress> readRaceInProgress() const override;
    // One desk has the folder to itself: nobody else can have moved the
    // race on, so what the operation read is what the file holds.
    void writeRaceInProgress(const RaceInProgress& race, const std::optional<RaceInProgress>& expected) override;
    FileRead<BetRecord> readBets() const override;
    void appendBets(const RaceIdentity& race, const std::vector<BetRecord>& bets, const TurnStart* turn = nullptr,
                    bool takeBack = false) override;
    ResultsRead readResult() const override { return readResultCopy(Copy::Main); }
    ResultsRead readResultCopy(Copy copy) const;
    void keepResult(const RaceIdentity& race, const PayoffInput& input) override;
    PaymentsRead readPayments() const override { return readPaymentsCopy(Copy::Main); }
    PaymentsRead readPaymentsCopy(Copy copy) const;
    // Payments, or Paymentsbackup when Payments holds none of the race.
    std::vector<Payment> paidInRace(const RaceIdentity& race) const override;
    // Payments is also judged against its backup (fewer payments: some lost).
    std::string settlementProblem(const RaceInProgress& now) const override;
    // The files replaced by their backups: Bets (its channels reopened),
    // Horses (unless the operations refuse the backup's card), Bettors,
    // Results and Payments (whichever backup is there).
    BackupUsed useBackup(Backup which,
                         const std::function<std::string(const std::vector<HorseRow>&)>& cardRefusal) override;
    bool settlementBackupHelps(const RaceInProgress& now) const override;
    std::optional<FileError> appendPayment(Payment& payment, const PayoffInput& onResult) override;
    void appendLatePayment(Payment& payment) override;
    // Files of another race set aside; Resultsbackup and Paymentsbackup one
    // step behind a whole main copy brought up to date; each race of the
    // record's Payments and Paymentsbackup made whole again.
    std::vector<std::string> catchUpAtStart(const RaceIdentity& now,
                                            const std::optional<Payment>& toldAlready) override;
    void removeSettlement() override;
    bool holdsSettlement() const override;
    // A night moved in: its files written whole from its values (Night and
    // each money file with its backup, Takebacks).
    void keepMovedRaceInProgress(const RaceInProgress& race, const RaceValues& values) override;
    // The Receipts file's count, and the receipt book's (a count that
    // cannot say it is kept aside and told; a book lost, damaged or of
    // another night told, and kept aside when it is there).
    Numbered numberReceipt() override;
    std::vector<std::string> checkReceipts() override;
    // The Receipts file's count (0: none, or unreadable).
    std::optional<int> lastReceiptNumber() const override;
    void continueReceiptsFrom(int last) override;
    int receiptNight() override;
    // The receipt book begun afresh with the night's number.
    void continueReceiptNight(int night) override;
    void keepReceipt(const KeptReceipt& receipt) override;
    ReceiptBookRead readReceipts() const override;
    ReceiptBookRead findReceipts(const ReceiptWanted& wanted) const override;

    // The race from its folder in the record, or (the race in progress)
    // from the data folder's files.
    std::optional<RaceValues> valuesOfRace(const RaceIdentity& race) const override;
    // The night's record: the data folder's race folders, each with its Summary.
    std::vector<RecordedEntry> keptRecord() const override;
    // The race's files copied into a folder of its own with its Summary,
    // whole or not at all.
    void recordRace(const RecordedEntry& race) override;
    void setRecordAside(const std::string& keptFolder) override;
    // The race's folder written from its values, with its Summary.
    void keepMovedRace(const RecordedEntry& race, const RaceValues& values) override;
    // The folder of the race in the night's record (ending in '/'), or empty.
    std::string recordFolderOf(const RaceIdentity& race) const;

    void keepTransitionBegun(const Transition& t) override;
    void endTransition() override;
    std::optional<Transition> transitionUnderWay() const override;
    std::optional<Transition> transitionToFinish(const RaceIdentity& now, std::string& told) override;

    FileRead<HorseRow> readCard(FileOp op) override;
    FileRead<BettorRow> readRoster(FileOp op, bool startWhenMissing) override;
    std::vector<ScratchLine> readScratches() override;
    std::string openCard(std::vector<HorseRow>& card) override;
    FileRead<BettorRow> openRoster() override;
    void keepCard(const std::vector<HorseRow>& card, CardForm form) override;
    void keepRoster(const std::vector<BettorRow>& roster, Copy copy) override;
    void dropRoster() override;
    void clearLists(bool card, bool roster) override;
    void keepScratch(const ScratchLine& line) override;
    void changeLists(const std::function<void(const ListsMoved&)>& change) override;

    // The Turn file: the bettor and the number of bet records before the
    // turn's first bet, synced before that bet is written; emptied once the
    // turn is paid or its bets cleared. One that cannot be trusted (cut off
    // mid-record, or not matching the bets) is set aside and told.
    void beginTurn(const TurnStart& turn, int recordsBefore) override;
    void endTurn(int bettor) override;
    void endTurnLeft() override;
    std::optional<LeftTurn> turnLeftUnpaid() override;
    bool turnLeftNoted() const override;

    // Bets and Betsbackup emptied (Betsbackup held open again) or removed,
    // with Takebacks.
    void clearBetsOfRace(BetsEnd how) override;
    // The folder's own files: whether they hold any of it, and copied.
    bool holdsAnyOf(const NightToKeep& what) override;
    void keepAsFiles(const std::string& folder) override;

    // Record folders half made removed, a record folder without its Summary
    // told, Night checked against Nightbackup.
    std::vector<std::string> putRightAtStart() override;

    // Bets and Betsbackup.
    void mendBets() override;
    void startBets() override;
    void readyForBets() override;
    void followDataFolder() override;
    std::string unreadableBets() const override;
    void checkBetsAtStart() override;
    std::optional<LostBets> lostBets() const override;
    void recoverLostBets(bool restoreFromBackup) override;

private:
    // A Bets record that does not read whole, told once and its file kept
    // as Bets.damaged.
    void reportDamagedBets();
    // Backups one step behind a whole main copy of this race are brought up
    // to date; returns the payments that only the main copy held.
    std::vector<Payment> catchUpBackups(const RaceIdentity& race);
    // A race of the night's record whose payments are its folder's files:
    // Payments and Paymentsbackup made whole again, each holding every
    // payment of the race that either holds, so that a payment lost from one
    // copy is never made twice. What only Payments held went into the backup
    // (written just before the program stopped); what only the backup held
    // was put back into Payments, the file found kept aside as kept (a path
    // within the record folder) when it held anything else.
    struct RecordedCatchUp {
        std::vector<Payment> intoBackup;
        std::vector<Payment> intoMain;
        std::string kept;
    };
    RecordedCatchUp catchUpRecordedPayments(const std::string& recordFolder, const RaceIdentity& race);
    void catchUpRecordedPayments(const std::optional<Payment>& toldAlready, std::vector<std::string>& told);
    // Results and Payments files (or their backups) of another race or
    // night, moved aside and told.
    void keepAsideFilesOfAnotherRace(std::vector<std::string>& told);
    void keepTurnAside(const std::string& problem);
    // At start: Night against Nightbackup (missing, edited by hand, of
    // another night, or one of their writes cut off), the one the night's
    // files stand behind written back and the operator told.
    void checkNightAgainstBackup(std::vector<std::string>& told);
    // A Night file that cannot be read, or names no race a night can have:
    // moved aside and told.
    void setUntrustedNightAside(std::vector<std::string>& told);
    // A race folder of the record without its Summary is told by name.
    void reportRecordWithoutSummary(std::vector<std::string>& told) const;
    // The number of the last receipt printed tonight (0 before the first);
    // a Receipts file that cannot say it is kept aside and told.
    int countedReceipts();
    void checkReceiptBook(std::vector<std::string>& told);
    // A Transition file that cannot be read: one cut off before its line end
    // never began and is removed; one whole but unreadable is kept aside and told.
    void forgetUnreadableTransition();

    RaceFolder& folder_;
    // The card or the roster in memory came from a file that could not be
    // read whole: keeping it must not overwrite the backup that could
    // restore it.
    bool cardFromDamagedFile_ = false;
    bool rosterFromDamagedFile_ = false;
    bool toldBackupKept_ = false; // said once per opening of the roster
    mutable LedgerCache betsRead_;
};

} // namespace stridemark
