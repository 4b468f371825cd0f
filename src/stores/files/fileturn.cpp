// The single desk's Turn file: the bettor whose new bets are not paid for
// yet and where the turn's bets begin, so that a restart offers a turn whose
// money was not collected.

#include "stores/files/filenightstore.h"

#include "core/datafiles.h"
#include "core/recordform.h"
#include "night/bets.h"

#include <cmath>

namespace stridemark {

namespace {

const char* const TurnFile = "Turn";

} // namespace

// The file stays in the folder: empty between turns, so that starting and
// ending a turn is one small write and one sync each. A file cut short was
// being written before the turn's first bet, so it holds no turn.
void FileNightStore::beginTurn(const TurnStart& turn, int recordsBefore)
{
    const std::string record = formatRecord(
        {Field::numberField(turn.bettor), Field::textField(turn.name), Field::numberField(recordsBefore)});
    during(FileOp::BetsAppend, [&] { folder_.files.writeSmallFile(folder_.file(TurnFile), record); });
}

void FileNightStore::endTurn(int)
{
    endTurnLeft();
}

void FileNightStore::endTurnLeft()
{
    // Titled by the operation that ends the turn (a payment, Next Race, ...).
    if (!turnLeftNoted()) return;
    folder_.files.writeSmallFile(folder_.file(TurnFile), "");
}

bool FileNightStore::turnLeftNoted() const
{
    return fileExists(folder_.file(TurnFile)) && !readWholeFile(folder_.file(TurnFile)).empty();
}

std::optional<LeftTurn> FileNightStore::turnLeftUnpaid()
{
    if (!turnLeftNoted()) return std::nullopt;
    LeftTurn turn;
    double start = 0;
    const std::string text = readWholeFile(folder_.file(TurnFile));
    try {
        RecordReader reader(text);
        turn.bettor = reader.readWhole();
        turn.name = reader.readText();
        start = reader.readNumber();
        if (!reader.atEnd()) throwFileError(errc::TypeMismatch);
    } catch (const FileError& e) {
        // A turn file cut short (no line end yet) was being written before
        // the turn's first bet: no bet of that turn reached the files.
        if (text.find('\n') == std::string::npos) {
            during(FileOp::BetsAppend, [&] { endTurnLeft(); });
            return std::nullopt;
        }
        keepTurnAside(std::to_string(e.code) + " " + e.description);
        return std::nullopt;
    }
    const FileRead<BetRecord> ledger = readBets();
    // The turn's first bet is the record right after the count, and every bet
    // after it is that bettor's (each new turn writes the file again): a
    // count that does not say so would offer bets long paid for as unpaid.
    const auto records = static_cast<double>(ledger.records.size());
    const bool countFits = start >= 0 && start <= records && start == std::floor(start);
    const auto firstRecord = countFits ? static_cast<std::size_t>(start) : 0;
    const auto othersAfter = [&] {
        for (std::size_t i = firstRecord; i < ledger.records.size(); ++i)
            if (ledger.records[i].amount > 0 && ledger.records[i].bettor != turn.bettor) return true;
        return false;
    };
    if (!countFits || turn.bettor < 1 ||
        (firstRecord < ledger.records.size() &&
         (ledger.records[firstRecord].bettor != turn.bettor || ledger.records[firstRecord].amount <= 0)) ||
        othersAfter()) {
        keepTurnAside("it does not match the bets on file");
        return std::nullopt;
    }
    turn.bets = turnBetsLeft({ledger.records.begin() + static_cast<std::ptrdiff_t>(firstRecord), ledger.records.end()},
                             turn.bettor);
    if (turn.bets.empty()) {
        during(FileOp::BetsAppend, [&] { endTurnLeft(); });
        return std::nullopt;
    }
    return turn;
}

void FileNightStore::keepTurnAside(const std::string& problem)
{
    std::string kept;
    try {
        kept = "It is kept as " + folder_.keepAside(TurnFile) + " in the data folder; no";
    } catch (const FileError&) {
        kept = "No";
    }
    folder_.notices.push_back(
        "The Turn file, which names a bettor whose new bets were not yet paid for when the program stopped, cannot "
        "be trusted (" +
        problem + "). " + kept +
        " unpaid turn is offered from it. If a bettor left without paying, pick that bettor at Place a Bet and "
        "clear the bets not paid for.");
}

} // namespace stridemark
