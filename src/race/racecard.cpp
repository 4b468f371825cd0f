// The race card: reading it, updating, clearing and scratching a horse.

#include "race.h"

#include "ledger.h"
#include "readers.h"
#include "roster.h"

#include "core/datafiles.h"
#include "core/money.h"
#include "printing/refundlist.h"

namespace stridemark {

// The rows that could be read go into the table and listeners are told before the failure is
// thrown, so after a throw the posts past the damage still hold what they held before.
void Race::loadCard(FileOp op)
{
    const FileRead<HorseRow> read = readCard(file("Horses"), op);
    if (read.missing) return; // no card yet: the posts stay as they are
    for (std::size_t i = 0; i < read.records.size(); ++i) state_.horseTable(static_cast<int>(i) + 1) = read.records[i];
    ComputeOdds(state_);
    notify(&RaceListener::cardChanged);
    if (read.failure) throw *read.failure;
}

void Race::writeCardFile(const char* name, FileOp op, const std::vector<HorseRow>& card, bool padSaddle)
{
    std::vector<std::vector<Field>> records;
    // h is a copy, so the padding reaches the file but not the caller's card.
    for (HorseRow h : card) {
        if (padSaddle) h.saddle = padRight(h.saddle, 2);
        records.push_back(horseRecordFields(h));
    }
    rewriteFile(name, op, records);
}

std::string Race::openCard()
{
    FileRead<HorseRow> read = readCard(file("Horses"), FileOp::CardRead);
    // A bad pool is treated like a file cut short at that row. With bad at 5, rows 1 to 4 are
    // kept, from becomes 5, and posts 5 to 21 are reset.
    if (const int bad = firstBadPool(read.records); bad != 0) {
        read.records.resize(static_cast<std::size_t>(bad - 1));
        read.failure = FileError(errc::TypeMismatch, errorDescription(errc::TypeMismatch), FileOp::CardRead);
    }
    std::string notice;
    // Set anew on each opening; while it is true, updateCard leaves Horsesbackup alone.
    cardFromDamagedFile_ = read.failure && !read.missing;
    if (cardFromDamagedFile_) {
        // The damaged card is kept: the backup may not hold the latest
        // update, and what the file still holds may be worth reading.
        during(FileOp::HorsesWrite, [&] { copyFile(file("Horses"), file("Horses.damaged")); });
        const int from = static_cast<int>(read.records.size()) + 1;
        notice = "The Horses file could not be read whole (" + std::to_string(read.failure->code) + " " +
                 read.failure->description + "). Posts " + std::to_string(from) +
                 " to 21 were reset and Horses was written again; the damaged file is kept as "
                 "Horses.damaged in the data folder.\n\nTo bring back the card as it was last updated, use "
                 "Use Backup Files on the main menu and replace Horses with Horsesbackup.";
    }
    std::vector<HorseRow> card = read.records;
    for (int post = static_cast<int>(card.size()) + 1; post <= PostCount; ++post) card.push_back(blankCardRow(post));
    // A missing Horses file is a new race: its blank card is written silently.
    if (read.failure) writeCardFile("Horses", FileOp::HorsesWrite, card, false);
    for (int post = 1; post <= PostCount; ++post) state_.horseTable(post) = card[static_cast<std::size_t>(post - 1)];
    notify(&RaceListener::cardChanged);
    return notice;
}

// Returns 0 once the card is saved, or the post of the first bad pool with nothing written. The
// card must hold PostCount rows, as they are indexed without a check. Files come before memory, so
// a write that throws leaves the table as it was.
int Race::updateCard(const std::vector<HorseRow>& card)
{
    if (const int bad = firstBadPool(card); bad != 0) return bad;
    writeCardFile("Horses", FileOp::HorsesWrite, card, true);
    if (cardFromDamagedFile_)
        notices_.push_back("Horses was saved. Horsesbackup was left as it was, because the card came from a damaged "
                           "Horses file (kept as Horses.damaged). Use Backup Files on the main menu brings back the "
                           "card from Horsesbackup.");
    else
        writeCardFile("Horsesbackup", FileOp::HorsesbackupWrite, card, true);
    for (int post = 1; post <= PostCount; ++post) {
        const HorseRow& h = card[static_cast<std::size_t>(post - 1)];
        HorseRow& row = state_.horseTable(post);
        // Copied field by field, so the row's post stays as it was; the saddle goes in without the
        // padding given to the file.
        row.pool = h.pool;
        row.saddle = h.saddle;
        row.name = h.name;
    }
    notify(&RaceListener::cardChanged);
    return 0;
}

void Race::clearCard()
{
    // The post is written as a bare number here, as a cleared card always was.
    std::vector<std::vector<Field>> records;
    for (int p = 1; p <= PostCount; ++p)
        records.push_back({Field::numberField(p), Field::textField("0"), Field::textField(""), Field::textField("")});
    // Horsesbackup is not touched, so the card it holds can still be brought back after a clear.
    rewriteFile("Horses", FileOp::HorsesWrite, records);
    for (int p = 1; p <= PostCount; ++p) state_.horseTable(p) = {std::to_string(p), "0", "", ""};
    notify(&RaceListener::cardChanged);
}

// planScratch indexes the card by post - 1 without a check, so this has to hold before it is
// called. Post 0, a post past the card's end or a row without a name gives false.
bool Race::canScratch(const std::vector<HorseRow>& card, int post)
{
    return post >= 1 && post <= PostCount && static_cast<std::size_t>(post) <= card.size() &&
           !card[static_cast<std::size_t>(post - 1)].name.empty();
}

// Goes by net stake, so a bettor whose bets and minus bets cancel out gets no line. planClearAll
// passes post 0, as its list is for no single horse.
Document Race::refundDocument(const std::string& title, int post) const
{
    Document lines = refundListHead(title);
    for (const BettorRow& row : state_.bettorList) {
        if (row.number == 0 || row.number == DeletedBettor) continue;
        const double amount = netStake(state_, row.number, post);
        if (amount != 0) lines.push_back(refundLine(row.name, amount, currency_));
    }
    return lines;
}

// Prepares the refund list, the minus bets and the new card for commitScratch to carry out. Roster
// and ledger are loaded first, since the list and the minus bets are worked out from them.
RefundPlan Race::planScratch(const std::vector<HorseRow>& card, int post)
{
    RefundPlan plan;
    plan.post = post;
    plan.name = card[static_cast<std::size_t>(post - 1)].name;
    if (plan.refusal = refusal(Act::Scratch); !plan.refusal.empty()) return plan;
    loadRoster(FileOp::RosterRead, MissingRoster::Fail);
    loadLedger();
    plan.minusBets = minusBetsFor(state_, 0, post);
    // betCount is the next free row, so betCount - 1 records are in use: with betCount at 41, 3
    // minus bets would make 43 records. appendMinusBets does not check the room itself.
    if (state_.betCount - 1 + static_cast<int>(plan.minusBets.size()) > MaxBets) {
        plan.refusal = "Cannot scratch " + plan.name + ": its refunds would take the race past " +
                       std::to_string(MaxBets) + " bet records.";
        return plan;
    }
    plan.document = refundDocument("REFUND BETS ON " + plan.name, post);
    plan.card = card;
    HorseRow& scratched = plan.card[static_cast<std::size_t>(post - 1)];
    scratched.pool = "0";
    scratched.saddle.clear();
    scratched.name.clear();
    return plan;
}

Committed Race::appendMinusBets(const std::vector<BetRecord>& minusBets)
{
    // The refund's records go in one write per file: all of them or none, so
    // a refused refund has nothing on file to stand behind.
    reopenBetsForAppend();
    during(FileOp::BetsAppend, [&] { writeBetRecords(files_, minusBets); });
    files_.close(BetsChannel);
    // Memory follows the files: if the write above throws, the ledger rows, totals and odds stay
    // as they were.
    for (const BetRecord& bet : minusBets) {
        state_.betLedger(state_.betCount) = bet;
        ++state_.betCount;
        addToTotals(state_, bet);
    }
    ComputeOdds(state_);
    return {};
}

// The refunds go on file before the card, and if they fail the error leaves here with the card
// untouched. The table takes the new rows only after Horses is written.
Committed Race::commitScratch(const RefundPlan& plan)
{
    Committed done = appendMinusBets(plan.minusBets);
    if (!done.failure) {
        try {
            writeCardFile("Horses", FileOp::HorsesWrite, plan.card, false);
            for (int p = 1; p <= PostCount; ++p) state_.horseTable(p) = plan.card[static_cast<std::size_t>(p - 1)];
        } catch (const FileError& e) {
            // Without minus bets nothing is on file yet, so the error can simply be thrown.
            // Refunds already on file stand, so the failure is returned in done and the listeners
            // still hear of the money.
            if (plan.minusBets.empty()) throw;
            done.failure = e;
        }
    }
    notify(&RaceListener::cardChanged);
    notify(&RaceListener::moneyChanged);
    return done;
}

} // namespace stridemark
