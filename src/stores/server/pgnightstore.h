#pragma once

#include "desk/nightstore.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace stridemark {

// The money of the race in progress in a PostgreSQL database that several
// selling desks share. The database, not the program, keeps the rules that
// two desks could otherwise break between them:
//  - a bet is one transaction that also reads the race's phase (under a
//    share lock, so a close waits for bets already being written and later
//    bets see it): no desk sells after the off, and no desk sells on a race
//    another desk has already moved on from;
//  - a winner is paid once: the payments of a race are unique per bettor;
//  - receipt numbers come from one sequence;
//  - the race in progress changes only from the race the desk knows, so two
//    desks pressing Next Race at once move the night on once;
//  - a bettor's turn is held with a lock of the desk's session: a desk that
//    dies lets go of it at once, and its unpaid turn is offered anywhere.
// Every query is parameterised: names and banners are the operator's text.
// Each change is announced on commit (LISTEN/NOTIFY), so the other desks'
// odds and board follow without polling.
//
// The database keeps one copy of everything (its own log keeps it whole), so
// the backup copy reads as the main one, and there is nothing to catch up or
// restore.
//
// Failures are FileError: errc::ServerLost when the server cannot be
// reached (nothing was acknowledged), errc::PermissionDenied when the
// database refused the change (betting closed, already paid, another race).
class PgNightStore : public NightStore, public DeskPresence {
public:
    // conninfo: a libpq connection string or URI
    // (postgresql://stridemark_desk@HOST:PORT/stridemark); the password comes
    // from the user's password file (~/.pgpass, or passfile=), which libpq
    // refuses when others can read it. Always encrypted; trustFile keeps the
    // certificate's fingerprint of each server at the desk's first
    // connection, and a server showing another is refused.
    explicit PgNightStore(std::string conninfo, std::string desk = {}, std::string trustFile = {});
    ~PgNightStore() override;
    PgNightStore(const PgNightStore&) = delete;
    PgNightStore& operator=(const PgNightStore&) = delete;

    std::optional<RaceInProgress> readRaceInProgress() const override;
    // Refused (RaceOvertaken) when another desk changed the race in
    // progress or its phase since the operation read them.
    void writeRaceInProgress(const RaceInProgress& race, const std::optional<RaceInProgress>& expected) override;
    FileRead<BetRecord> readBets() const override;
    FileRead<BetRecord> readBetsOf(const RaceIdentity& race) const override;
    // Refused unless that race is still in progress and, for any bet of a
    // positive amount, taking bets (RaceOvertaken), and while the race has
    // room for the records (RaceFilled).
    // A turn's first bets also write the turn, in the same statement.
    // A bet on a card other than the one the desk last saw (a horse
    // scratched at another desk since) is refused (RaceOvertaken).
    void appendBets(const RaceIdentity& race, const std::vector<BetRecord>& bets, const TurnStart* turn = nullptr,
                    bool takeBack = false) override;
    // The race from the server's own rows, never a desk's copy.
    std::optional<RaceValues> valuesOfRace(const RaceIdentity& race) const override;
    bool refusesBetsAfterTheOff() const override { return true; }
    ResultsRead readResult() const override;
    void keepResult(const RaceIdentity& race, const PayoffInput& input) override;
    PaymentsRead readPayments() const override;
    // Refused (RaceOvertaken) when that bettor was already paid in that
    // race, at any desk, or the result is no longer the one paid on.
    std::optional<FileError> appendPayment(Payment& payment, const PayoffInput& onResult) override;
    void appendLatePayment(Payment& payment) override;
    // The night's record: each race's row in the state RECORDED or CALLED
    // OFF, with its banner, its own card and roster rows and its money.
    std::vector<RecordedEntry> keptRecord() const override;
    void recordRace(const RecordedEntry& race) override;
    void setRecordAside(const std::string& keptFolder) override;
    void keepMovedRace(const RecordedEntry& race, const RaceValues& values) override;
    // The server keeps no copy a desk could use: nothing is replaced.
    BackupUsed useBackup(Backup which,
                         const std::function<std::string(const std::vector<HorseRow>&)>& cardRefusal) override;
    void removeSettlement() override;
    bool holdsSettlement() const override;
    // Each file written beside and renamed over the old one; a file with
    // nothing to hold (no result yet, nobody paid) is removed.

    // The card, the roster and the scratches as the night's rows
    // (card_posts, roster, scratches), each list with its version in the
    // night's row; the version this desk last read is what its changes are
    // checked against.
    FileRead<HorseRow> readCard(FileOp op) override;
    FileRead<BettorRow> readRoster(FileOp op, bool startWhenMissing) override;
    std::vector<ScratchLine> readScratches() override;
    std::string openCard(std::vector<HorseRow>& card) override;
    FileRead<BettorRow> openRoster() override;
    void keepCard(const std::vector<HorseRow>& card, CardForm form) override;
    void keepRoster(const std::vector<BettorRow>& roster, Copy copy) override;
    // Kept when the screen that cleared it is left.
    void dropRoster() override {}
    void clearLists(bool card, bool roster) override;
    void keepScratch(const ScratchLine& line) override;
    void changeLists(const std::function<void(const ListsMoved&)>& change) override;
    ListsMoved takeListChanges() override;
    DeskPresence* presence() override { return this; }
    void holdReads(bool hold) override;

    // The next receipt number of the night, unique across the desks (1..999999, then 1 again).
    Numbered numberReceipt() override;
    // The turns of the race in progress that no desk holds, told.
    std::vector<std::string> putRightAtStart() override;
    bool changesAllOrNothing() const override { return true; }
    std::optional<int> lastReceiptNumber() const override;
    void continueReceiptsFrom(int last) override;
    int receiptNight() override;
    void continueReceiptNight(int night) override;
    void keepReceipt(const KeptReceipt& receipt) override;
    ReceiptBookRead readReceipts() const override;
    ReceiptBookRead findReceipts(const ReceiptWanted& wanted) const override;

    // The turn of that bettor held by this desk until released or until this
    // desk's connection ends; false when another desk holds it.
    bool holdTurn(int bettor) override;
    void releaseTurn(int bettor) override;
    void endTurn(int bettor) override;
    bool turnIsThisDesks(int bettor) override;
    std::vector<BetRecord> unpaidTurnBets(int bettor) override;

    // The socket to watch for changes made at other desks, -1 when not connected.
    int socket() const;
    int changesSocket() const override { return socket(); }
    // The tables changed by other desks' commits since last asked (bets,
    // payments, results, race_in_progress, card_posts, roster, scratches, races, turns); reads what
    // the socket has without waiting.
    std::set<std::string> takeChanges() override;
    void keepAlive() override;
    std::string whereKept() const override { return "the hall's server " + serverName(); }
    std::string deskState() const override;
    bool serverAnswering() const override;
    std::vector<std::string> takeNotices() override;
    // Waits until a change is committed or the time is up.
    bool waitForChange(std::chrono::milliseconds timeout);

    // Where the desk sells: the server's address without the password.
    std::string serverName() const;
    // The SHA-256 fingerprint of the server's certificate (AB:CD:...), empty when not connected.
    std::string fingerprint() const;
    // The night the server keeps, made with its tables: a desk's folder of
    // another night is never taken for this one.
    std::string nightIdentity() const override;
    std::vector<DeskFigures> figuresByDesk() const override;
    std::string deskServing(int bettor) override;

private:
    ReceiptBookRead receiptsWhere(const std::optional<ReceiptWanted>& wanted) const;
    int nightNumber() const;
    std::optional<RaceInProgress> raceOnServer() const;
    // Why a change for that race was not made, as the server stands now.
    RaceOvertaken overtaken(const RaceIdentity& race, const std::string& notDone) const;
    // The payment inserted by sql (its time read back into it), found
    // again after a lost answer, or refused: paid already, or whyNot. more:
    // the statement's parameters after the payment's seven.
    void keepPayment(Payment& payment, const PayoffInput* onResult, const char* sql,
                     const std::vector<std::string>& more, const std::function<RaceOvertaken()>& whyNot);

    // The version of the card this desk's copy is (0: none shared yet).
    long long cardVersion() const;
    RaceValues rowsOfRace(const RaceIdentity& race) const;
    // Refused (RaceOvertaken) unless the server's own rows owe the payment.
    // onResult: the result the desk paid on (a late winner's: none).
    void checkAgainstRows(const Payment& payment, const PayoffInput* onResult) const;

    struct Connection;
    std::unique_ptr<Connection> db_;
    std::string desk_;
    // The version of each list (card, roster, scratches) this desk last read or kept.
    std::map<std::string, long long> listVersions_;
    void sawList(const char* key, const std::string& version);
    // The lists whose version is not the one this desk last read.
    ListsMoved listsMovedSince();
    // The list's next version, now the one this desk knows.
    long long nextListVersion(const char* key, const char* column);
    // A change of the lists under way, and what it kept.
    bool listsChanging_ = false;
    bool cardKept_ = false;
    bool rosterKept_ = false;
    // The card or roster rows of the night (no stamp) or of a race.
    std::vector<HorseRow> cardRows(const char* table, const std::string& stamp) const;
    std::vector<BettorRow> rosterRows(const char* table, const std::string& stamp) const;
    long long batch_ = 0;
};

} // namespace stridemark
