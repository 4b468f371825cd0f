// What keeps a race whole across power cuts, full disks and lost files: torn
// records cut off with their bytes kept, the unpaid turn brought back after a
// restart, a missing Bets file never answered by emptying its backup.

#include "race.h"

#include "ledger.h"
#include "readers.h"

#include "core/datafiles.h"
#include "core/money.h"

namespace stridemark {

namespace {

const char* const TurnFile = "Turn";

std::string tornNotice(const std::string& name, const TornTail& torn)
{
    const auto slash = torn.sideFile.find_last_of('/');
    const std::string side = slash == std::string::npos ? torn.sideFile : torn.sideFile.substr(slash + 1);
    return "The last record of " + name +
           " was cut off part-way: the power went, or the program was stopped, while a bet was being written. "
           "That bet was never shown as placed. It has been taken off " + name + " and its " +
           std::to_string(torn.bytes.size()) + " characters are kept in " + side +
           " in the data folder; every bet before it is there.";
}

} // namespace

std::vector<std::string> Race::takeNotices()
{
    std::vector<std::string> notices;
    notices.swap(notices_);
    return notices;
}

void Race::mendBetFiles()
{
    for (const char* name : {"Bets", "Betsbackup"}) {
        const std::optional<TornTail> torn = during(FileOp::BetsOpen, [&] { return cutTornTail(file(name)); });
        if (torn) notices_.push_back(tornNotice(name, *torn));
    }
}

void Race::keepDamaged(const char* name, FileOp op)
{
    during(op, [&] { copyFile(file(name), file(name) + ".damaged"); });
}

std::optional<LostBets> Race::lostBets() const
{
    if (fileExists(file("Bets"))) return std::nullopt;
    const FileRead<BetRecord> backup = readLedger(file("Betsbackup"));
    if (backup.missing || (backup.records.empty() && !backup.failure)) return std::nullopt;
    LostBets lost;
    lost.records = static_cast<int>(backup.records.size());
    for (const BetRecord& bet : backup.records) lost.money += bet.amount;
    return lost;
}

void Race::recoverLostBets(bool restoreFromBackup)
{
    if (restoreFromBackup) {
        during(FileOp::Restore, [&] {
            files_.close(BetsChannel);
            files_.close(BackupChannel);
            copyFile(file("Betsbackup"), file("Bets"));
            files_.openAppend(BackupChannel, file("Betsbackup"));
        });
    } else {
        during(FileOp::BetsOpen, [&] { createBetFiles(state_, files_); });
        endTurnFile();
    }
    notify(&RaceListener::moneyChanged);
}

// The turn file stays in the folder: empty between turns, so that starting
// and ending a turn is one small write and one sync each. A turn file cut
// short was being written before the turn's first bet, so it holds no turn.
void Race::beginTurnFile()
{
    const std::string record = formatRecord(
        {Field::numberField(turn_.bettor), Field::textField(turn_.name), Field::numberField(state_.betCount - 1)});
    during(FileOp::BetsAppend, [&] { files_.writeSmallFile(file(TurnFile), record); });
}

void Race::endTurnFile()
{
    if (!fileExists(file(TurnFile)) || readWholeFile(file(TurnFile)).empty()) return;
    during(FileOp::BetsAppend, [&] { files_.writeSmallFile(file(TurnFile), ""); });
}

std::optional<UnpaidTurn> Race::unpaidTurn()
{
    if (!fileExists(file(TurnFile))) return std::nullopt;
    if (readWholeFile(file(TurnFile)).empty()) return std::nullopt;
    UnpaidTurn turn;
    long long firstRecord = 0;
    try {
        RecordReader reader(readWholeFile(file(TurnFile)));
        turn.bettor = reader.readWhole();
        turn.name = reader.readText();
        firstRecord = static_cast<long long>(reader.readNumber());
    } catch (const FileError&) {
        // A turn file cut short was written before the turn's first bet: no
        // bet of that turn reached the files.
        endTurnFile();
        return std::nullopt;
    }
    mendBetFiles();
    const FileRead<BetRecord> ledger = readLedger(file("Bets"));
    try {
        loadCard(FileOp::HorsesRead); // the horses' names for the bet lines
    } catch (const FileError&) {
        // The lines show what the card could give; the bets are what counts.
    }
    for (std::size_t i = static_cast<std::size_t>(std::max(0LL, firstRecord)); i < ledger.records.size(); ++i) {
        const BetRecord& bet = ledger.records[i];
        // Minus bets after the start are prior bets cleared during the turn:
        // their money was handed back then.
        if (bet.bettor != turn.bettor || bet.amount <= 0) continue;
        turn.bets.push_back(bet);
        turn.total += bet.amount;
        const bool onCard = bet.post >= 1 && bet.post <= PostCount;
        const HorseRow horse = onCard ? state_.horseTable(bet.post) : HorseRow{};
        turn.lines.push_back(betListLine(horse.saddle, horse.name, bet.amount, positionWord(bet.code)));
    }
    if (turn.bets.empty()) {
        endTurnFile();
        return std::nullopt;
    }
    return turn;
}

void Race::endUnpaidTurn() { endTurnFile(); }

void Race::clearUnpaidTurn()
{
    const std::optional<UnpaidTurn> turn = unpaidTurn();
    if (!turn) return;
    loadLedger();
    std::vector<BetRecord> minus;
    for (const BetRecord& bet : turn->bets) minus.push_back({bet.bettor, bet.post, bet.code, -bet.amount});
    appendMinusBets(minus);
    endTurnFile();
    notify(&RaceListener::moneyChanged);
}

} // namespace stridemark
