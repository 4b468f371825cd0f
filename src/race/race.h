#pragma once

#include "payoffcalculation.h"
#include "racebook.h"
#include "raceidentity.h"
#include "racelistener.h"
#include "settlementfiles.h"
#include "transition.h"

#include "core/filechannels.h"
#include "core/racestate.h"
#include "printing/printzones.h"
#include "printing/reports.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stridemark {

// Lines of a printed document, composed whole before anything is sent.
using Document = std::vector<std::string>;

// One line of the bet list of a betting turn; the separator line between the
// prior bets and this turn's bets carries no bet.
struct SlipLine {
    BetRecord bet;
    std::string text;
};

// The bettor being served at the betting screen and the bets of the turn.
struct BettingTurn {
    int bettor = 0;
    std::string name;
    std::vector<SlipLine> lines;
    double priorTotal = 0; // prior bets, as they stood when the bettor was picked, less cleared ones
    double newTotal = 0;   // this turn's bets: the money to collect

    bool unpaid() const { return newTotal != 0; }
};

struct PlacedBet {
    enum class Outcome { Placed, Incomplete, RaceFull, Failed, Refused } outcome = Outcome::Placed;
    std::optional<FileError> failure; // Failed: what stopped the write (records before it stand)
    std::string refusal;              // Refused: why the race takes no bet now
};

struct ClearedBet {
    enum class Outcome { Cleared, NotABet, RaceFull, Refused } outcome = Outcome::Cleared;
    double refund = 0;
    std::string refusal; // Refused: why no bet can be cleared now
};

struct TurnPayment {
    double collect = 0;
    Document receipt;
};

// A refund the operator has asked for, worked out but not yet written: the
// minus bets and the refund list that goes with them.
struct RefundPlan {
    std::string name;     // the horse or the bettor
    int post = 0;         // the scratched post, or 0
    int bettor = 0;       // the deleted bettor's number, or 0
    std::vector<BetRecord> minusBets;
    Document document;    // empty when there is nothing to print
    std::string refusal;  // set when the refund cannot be made at all
    std::vector<HorseRow> card; // a scratch: the card with the post emptied
};

// All bets of the race, read whole, ready to be cleared.
struct ClearAllPlan {
    std::string refusal; // the race cannot be called off now
    bool alreadyCleared = false;
    Document document;
};

// A committed refund: the records were written. A failure after the first
// record reached Bets does not undo them, so their document is still sent.
struct Committed {
    std::optional<FileError> failure;
};

// A betting turn whose money was never collected: the program stopped between
// the turn's first bet and PAY FOR NEW BETS.
struct UnpaidTurn {
    int bettor = 0;
    std::string name;
    std::vector<BetRecord> bets; // the turn's bets on file (a BOARD bet cut short included)
    double total = 0;            // the money to collect for them
    Document lines;              // the bet lines, as the bet list shows them
};

// Bets is missing while Betsbackup holds bets.
struct LostBets {
    int records = 0;
    double money = 0;
};

// What paying a winner did: the payment, or why it was refused.
struct WinnerPaid {
    std::optional<WinnerPayment> payment;
    std::string refusal;
};

// A race kept in the night's record: its folder holds copies of its files.
struct RecordedRace {
    RaceIdentity race;
    std::string banner;
    bool calledOff = false;
    std::string folder; // ending in '/'

    // Worked out from the files in its folder, late payments included.
    RaceBook book() const;
};

// A race of the night's record with winners still owed (or whose record
// cannot be read whole, which stops paying it).
struct LateRace {
    RecordedRace record;
    RaceBook book;
};

// Next Race asked for: refused (with why), or the winners not yet paid.
struct NextRacePlan {
    std::string refusal;
    std::vector<WinnerLine> unpaid;
};

// The house percentage as kept: the typed text without its blanks.
std::string housePercentText(const std::string& typed);

struct AddedBettor {
    bool added = false;
    std::string message;
};

// The one race the program runs: its tables, its files and who listens. Every
// operation the operator can carry out on the race is a member; each changes
// the files and the tables, tells the listeners, and returns what the screen
// shows or prints. Failures are FileError marked with their file step.
class Race {
public:
    Race(std::string defaultFolder, CurrencyFormat currency);

    const RaceState& state() const { return state_; }
    const std::string& dataDir() const { return state_.dataDir; }
    const std::string& defaultFolder() const { return defaultFolder_; }
    std::string file(const char* name) const { return state_.dataDir + name; }
    // The file channels, for tests that take a file away under an open screen.
    FileChannels& channels() { return files_; }

    // The date and time written on receipts and payments: the computer's
    // clock, or a fixed one for scripted runs.
    using Clock = std::function<std::string()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }
    static std::string localTime();

    void addListener(RaceListener* listener);
    void removeListener(RaceListener* listener);

    // Start-up and administration.
    // The banner, the pool colours and Init from the default folder; false
    // when there is no Init there (the first start).
    bool readInit();
    // Creates the folder for the race's files; 75 (it exists) is success.
    static void createFolder(const std::string& folder);
    void setDataDir(const std::string& folder);
    // Init in the data folder, and the same record in the default folder when
    // they differ, so that the next start finds the race where it was left.
    void writeInit();
    // Betsbackup of the data folder open for appending, as every start leaves it.
    void openBackupChannel();
    void changeBanner(const std::string& text);
    // A new race in folder: the folder created and used from now on.
    void useNewFolder(const std::string& folder);
    struct FilesToClear {
        bool horses = false, bettors = false, bets = false;
        bool night = false; // the night's record (Race folders and the race number)
    };
    // What the data folder holds, told before Initialize Files clears it.
    struct FolderContents {
        int raceNumber = 1;
        int horses = 0, bettors = 0, bets = 0;
        double money = 0;
        int recordedRaces = 0;
        bool holdsRace() const { return horses + bettors + bets + recordedRaces > 0; }
    };
    FolderContents folderContents();
    void initializeFiles(const FilesToClear& clear);
    enum class Backup { Bets, Horses, Bettors, Settlement };
    // Results or Payments cannot be paid from while their backups are whole
    // and of this race.
    bool settlementBackupHelps() const;
    void restoreFromBackup(Backup which);
    void closeFiles();

    // What the race has to tell the operator since last asked: a torn record
    // cut off a bet file, a damaged file kept aside. Each is told once.
    std::vector<std::string> takeNotices();

    // Bets missing while Betsbackup holds records: the operator chooses
    // between restoring Bets from the backup and starting afresh (the old
    // backup is then kept as Betsbackup.old). Never answered by emptying the
    // backup.
    std::optional<LostBets> lostBets() const;
    void recoverLostBets(bool restoreFromBackup);

    // The turn whose money was not collected when the program stopped, from
    // the turn file; nothing when every turn was paid.
    std::optional<UnpaidTurn> unpaidTurn();
    // The money was collected: the turn ends as paid.
    void endUnpaidTurn();
    // The turn's bets are cleared with minus bets, and the turn ends.
    void clearUnpaidTurn();

    // The race card.
    // Reads the card for the race card screen. A missing Horses file is a new
    // race: the blank card is written. A file that cannot be read whole is
    // kept beside it as Horses.damaged and the card recovered from what could
    // be read; the text returned tells the operator (empty otherwise).
    std::string openCard();
    // The first post whose pool is not one digit (nothing written), or 0 once
    // Horses and Horsesbackup hold the card.
    int updateCard(const std::vector<HorseRow>& card);
    bool betsOnFile() const;
    void clearCard();
    // The post can be scratched: 1..21 with a horse's name on the card.
    static bool canScratch(const std::vector<HorseRow>& card, int post);
    RefundPlan planScratch(const std::vector<HorseRow>& card, int post);
    Committed commitScratch(const RefundPlan& plan);

    // The roster.
    void openRoster();
    AddedBettor addBettor(const std::string& name);
    void clearRoster();
    void saveRoster();
    // The roster row of a bettor of that name (not deleted), or 0.
    int findBettor(const std::string& name) const;
    RefundPlan planBettorDelete(const std::string& name);
    Committed commitBettorDelete(const RefundPlan& plan);

    // Card, roster and ledger for the betting and results screens. Missing
    // Horses and Bettors files read as empty; a missing Bets file starts both
    // bet files afresh.
    void openForBetting();

    // The card and the money as the files hold them, for a view that opens
    // while no screen has read them (the room's board). Nothing is written;
    // what a damaged file still holds is shown, and the screens that act on
    // the race report the damage.
    void readForDisplay();

    // The betting turn.
    const BettingTurn& turn() const { return turn_; }
    void startTurn(const std::string& name);
    void resetTurn();
    PlacedBet placeBet(int post, int position, double amount);
    ClearedBet clearPriorBet(int line);
    TurnPayment payTurn();

    // Clearing all bets.
    ClearAllPlan planClearAll();
    Committed commitClearAll();

    // The settlement. The finishers entered stay in force for the whole run.
    const std::array<int, 3>& finishers() const { return finishers_; }
    void enterFinisher(int place, int post) { finishers_.at(static_cast<std::size_t>(place)) = post; }
    // Why the payoff cannot be calculated from these finishers and house
    // percentage (winners are paid on another result), or empty.
    std::string settleRefusal(const PayoffInput& input) const;
    // Calculates the payoff, keeps the result in the results file and reads
    // the payments already made on it.
    const PayoffResult& settle(const PayoffInput& input);
    // The result kept for this race (finishers and house percentage), so
    // that reopening the results or a restart brings it back.
    std::optional<PayoffInput> keptResult() const;
    const std::vector<Payment>& payments() const { return payments_; }
    // Winners have been paid on the kept result.
    bool winnersPaid() const { return !paymentsOfRace(inProgress().race).empty(); }
    // The payment made to this bettor on the current result, if any.
    const Payment* paymentTo(int bettorNumber) const;
    const PayoffResult& payoff() const { return payoff_; }
    // A payoff has been calculated and the operator is still on the results.
    bool settled() const { return settled_; }
    std::vector<WinnerLine> winners() const;
    // Nothing when no bettor of that name is on the roster; a refusal when
    // the bettor was paid already. The payment is on disk before it returns.
    WinnerPaid payWinner(const std::string& name);

    // The night. The race in progress, with its identity and phase, is
    // kept in the Night file; the races before it are in the night's record.
    RaceInProgress inProgress() const;
    int raceNumber() const { return inProgress().race.number; }
    Phase phase() const { return inProgress().phase; }
    // What the operator can ask of the race; refusal() says why the race's
    // phase (or its files) does not allow it now, or is empty.
    enum class Act {
        PlaceBet,
        ClearPriorBet,
        Scratch,
        DeleteBettorWithBets,
        CloseBetting,
        ReopenBetting,
        Calculate,
        PayWinner,
        ClearAll,
        NextRace
    };
    std::string refusal(Act act) const;
    // The off: no more bets. Reopened (a mistaken off) while no result is
    // official. Each returns the refusal, or empty once it is done.
    std::string closeBetting();
    std::string reopenBetting();
    NextRacePlan planNextRace();
    // Keeps the race in the night's record, empties both bet files (no
    // refund list: the race was run), keeps the card and the roster, and
    // begins the next race.
    void commitNextRace();
    // The race in progress's book and the races of the night's record, from
    // their files.
    RaceBook currentBook() const;
    std::vector<RecordedRace> recordedRaces() const;
    // The night report: every race with its winners still owed, and the
    // night's totals, in print zones.
    Document nightReport() const;
    // The money raised by the races in the night's record.
    double raisedBefore() const;
    // Run at start-up: a transition cut off is finished, the Night file made
    // when missing, a result kept but not yet official made official, the
    // backups of Results and Payments brought up to date. What was finished
    // is told to the operator.
    std::vector<std::string> recover();
    // A transition (Next Race, a race called off, Initialize Files) that
    // was cut off is finished; the text tells the operator what was done,
    // empty when none was waiting.
    std::string finishInterrupted();
    void resetResults();

    // Late winners: the races of the night's record with winners still owed,
    // and paying one of them from that race's own record, once.
    std::vector<LateRace> racesOwingWinners() const;
    WinnerPaid payLateWinner(const RaceIdentity& race, const std::string& name);

    // Tests stop an operation at a named file step (a kill, a full disk):
    // the hook runs before each step of the night's transitions and of the
    // settlement, and may throw.
    using StepHook = std::function<void(const std::string& step)>;
    void setStepHook(StepHook hook) { stepHook_ = std::move(hook); }

private:
    void notify(void (RaceListener::*change)());
    enum class MissingRoster { Create, Empty, Fail };
    void loadCard(FileOp op);
    void loadRoster(FileOp op, MissingRoster missing);
    // False when Bets was missing and both bet files were started afresh.
    bool loadLedger();
    void writeCardFile(const char* name, FileOp op, const std::vector<HorseRow>& card, bool padSaddle);
    void writeRosterFile(const char* name, FileOp op);
    // Writes the file beside the old one and renames it over it: the old file
    // stays whole when any step fails.
    void rewriteFile(const char* name, FileOp op, const std::vector<std::vector<Field>>& records);
    void writeInitFiles(int channel);
    void reopenBetsForAppend();
    // Cuts a torn last record off Bets and Betsbackup, keeping the bytes
    // beside them, with a notice for the operator.
    void mendBetFiles();
    // The turn file: the bettor and the number of bet records before the
    // turn's first bet, synced before that bet is written; emptied once the
    // turn is paid or its bets cleared.
    void beginTurnFile();
    void endTurnFile();
    // A file that could not be read whole is kept beside it as NAME.damaged.
    void keepDamaged(const char* name, FileOp op);
    // The minus bets of a refund, each to both bet files, and into the ledger.
    // Throws when none could be written; a failure after the first is returned.
    Committed appendMinusBets(const std::vector<BetRecord>& minusBets);
    Document refundDocument(const std::string& title, int post) const;
    void passStep(const std::string& step) const
    {
        if (stepHook_) stepHook_(step);
    }
    void writeNight(const RaceInProgress& night);
    bool turnUnpaid() const;
    // This race's payments, from Payments (or its backup when Payments has none).
    std::vector<Payment> paymentsOfRace(const RaceIdentity& race) const;
    // Why the race's Results and Payments cannot be trusted to pay from, or empty.
    std::string settlementProblem() const;
    void catchUpSettlementBackups();
    void appendPayment(const std::string& folder, const Payment& payment, bool withBackup);
    // Copies the race's files and its summary into the night's record, whole
    // or not at all.
    void recordRace(const RaceIdentity& race, bool calledOff);
    std::string recordFolderOf(const RaceIdentity& race) const;
    void beginTransition(Transition t);
    void runTransition(const Transition& t);
    void runInitialize(const Transition& t);
    void removeSettlementFiles();
    void emptyBetFiles();
    void deleteBetFiles();
    void clearLedgerInMemory();
    // Before Initialize Files empties anything: what it clears is copied
    // into a "Kept ..." folder in the data folder, made whole beside and
    // renamed; its name, or empty when there was nothing to keep.
    std::string keepBeforeClearing(const FilesToClear& clear);

    RaceState state_;
    FileChannels files_;
    std::string defaultFolder_;
    CurrencyFormat currency_;
    BettingTurn turn_;
    PayoffResult payoff_;
    bool settled_ = false;
    std::vector<Payment> payments_;
    StepHook stepHook_;
    std::array<int, 3> finishers_{}; // win, place, show posts
    std::vector<RaceListener*> listeners_;
    Clock clock_ = &Race::localTime;
    std::vector<std::string> notices_;
    // The card or roster in memory came from a file that could not be read
    // whole: saving it must not overwrite the backup that could restore it.
    bool cardFromDamagedFile_ = false;
    bool rosterFromDamagedFile_ = false;
};

} // namespace stridemark
