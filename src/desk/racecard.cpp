// The race card: reading it, updating, clearing and scratching a horse.

#include "racecard.h"
#include "night/bets.h"

#include "desk/night/nightrecord.h"
#include "raceroster.h"
#include "night/roster.h"

#include "core/money.h"
#include "printing/refundlist.h"

#include <cctype>

namespace stridemark {

// The change argument completes the message by naming what was left undone, so this has to be
// called before the first write of the change it guards.
void RaceCard::checkCardUnchanged(const ListsMoved& moved, const char* change) const
{
    // On a shared night the card may have been changed at another desk (a
    // save, a scratch) after this desk's screens showed it: a change made
    // over it would undo the other desk's, a scratched horse coming back.
    if (!moved.card) return;
    throw RaceOvertaken(std::string("The card was changed at another desk after this screen showed it: ") + change +
                        ". The screen shows the card as it is now; make the change again if it is still wanted.");
}

// Record i fills post i + 1, so a short read changes just the leading posts and leaves the others
// as they were.
void RaceCard::load(FileOp op)
{
    const FileRead<HorseRow> read = folder_.lists->readCard(op);
    if (read.missing) return; // no card yet: the posts stay as they are
    for (std::size_t i = 0; i < read.records.size(); ++i)
        folder_.state.horseTable(static_cast<int>(i) + 1) = read.records[i];
    ComputeOdds(folder_.state);
    folder_.notify(&RaceListener::cardChanged);
    // Thrown last, once the rows that could be read are in the tables and announced; a caller that
    // catches it goes on with that partial card.
    if (read.failure) throw *read.failure;
}

std::string RaceCard::openCard()
{
    std::vector<HorseRow> card;
    const std::string notice = folder_.lists->openCard(card);
    for (int post = 1; post <= PostCount; ++post)
        folder_.state.horseTable(post) = card[static_cast<std::size_t>(post - 1)];
    folder_.notify(&RaceListener::cardChanged);
    return notice;
}

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    // Text of blanks alone has no first character to start from, and substr from npos would throw.
    // Otherwise "  6 " has its first and last character at 2, so the length is 1.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool runs(const HorseRow& horse)
{
    return !trimmed(horse.name).empty();
}

} // namespace

// Compares with the tables, not the files, and names at most one difference for each post because
// the tests are chained. A respelled name matches none of them and passes.
std::string RaceCard::changeRefusal(const std::vector<HorseRow>& card) const
{
    const std::string refusal = gate_.refusal(PhaseGate::Act::ChangeCard);
    if (refusal.empty()) return {};
    std::vector<std::string> changes;
    for (int post = 1; post <= PostCount && post <= static_cast<int>(card.size()); ++post) {
        const HorseRow& now = folder_.state.horseTable(post);
        const HorseRow& to = card[static_cast<std::size_t>(post - 1)];
        const std::string at = "post " + std::to_string(post);
        if (runs(now) != runs(to))
            changes.push_back(at + (runs(to) ? " (a horse added)" : " (its horse taken off)"));
        else if (!runs(to))
            continue;
        else if (trimmed(now.pool) != trimmed(to.pool))
            changes.push_back(at + "'s pool");
        else if (trimmed(now.saddle) != trimmed(to.saddle))
            changes.push_back(at + "'s saddle number");
    }
    if (changes.empty()) return {};
    std::string list;
    // Joins the changes as a sentence would: of three, the second gets ", " and the third " and ",
    // as in "post 2's pool, post 5 (a horse added) and post 9's saddle number".
    for (std::size_t i = 0; i < changes.size(); ++i)
        list += (i == 0 ? "" : i + 1 == changes.size() ? " and " : ", ") + changes[i];
    return refusal + " Nothing was saved: " + list + " would change.";
}

// The tables and listeners follow only after sharing returns, so a failed or overtaken save leaves
// this desk with the card it had. card needs a row for each post.
RaceCard::Update RaceCard::updateCard(const std::vector<HorseRow>& card)
{
    if (const int bad = firstBadPool(card); bad != 0) return {bad, {}};
    if (std::string refusal = changeRefusal(card); !refusal.empty()) return {0, refusal};
    // The card as this operator entered it is the card of every desk.
    folder_.sharing([&](const ListsMoved& moved) {
        checkCardUnchanged(moved, "nothing was saved");
        folder_.lists->keepCard(card, ListKeeper::CardForm::Saved);
    });
    for (int post = 1; post <= PostCount; ++post) {
        const HorseRow& h = card[static_cast<std::size_t>(post - 1)];
        HorseRow& row = folder_.state.horseTable(post);
        row.pool = h.pool;
        row.saddle = h.saddle;
        row.name = h.name;
    }
    folder_.notify(&RaceListener::cardChanged);
    return {};
}

void RaceCard::clearCard()
{
    folder_.sharing([&](const ListsMoved& moved) {
        checkCardUnchanged(moved, "nothing was cleared");
        folder_.lists->keepCard({}, ListKeeper::CardForm::Cleared);
    });
    // Post 7 becomes {"7", "0", "", ""}: the post keeps its number as text, and the blank name is
    // what makes runs() count it as empty.
    for (int p = 1; p <= PostCount; ++p) folder_.state.horseTable(p) = {std::to_string(p), "0", "", ""};
    folder_.notify(&RaceListener::cardChanged);
}

// The range tests come first because they guard the index: post 0 would otherwise turn into a huge
// std::size_t.
bool RaceCard::canScratch(const std::vector<HorseRow>& card, int post)
{
    return post >= 1 && post <= PostCount && static_cast<std::size_t>(post) <= card.size() &&
           !card[static_cast<std::size_t>(post - 1)].name.empty();
}

namespace {

// Unlike trimmed, this drops inner blanks too, so "1 a" becomes "1A". The cast to unsigned char is
// needed because toupper is undefined for negative char values.
std::string trimmedUpper(const std::string& text)
{
    std::string out;
    for (const char c : text)
        if (c != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

// Relies on the card already being in the tables. A FileError from the gate or the scratches gives
// an empty list, so the display goes on without them.
std::vector<HorseRow> RaceCard::scratchedHorses() const
{
    std::vector<HorseRow> horses;
    try {
        const RaceIdentity race = gate_.inProgress().race;
        for (const ScratchLine& line : folder_.lists->readScratches()) {
            const bool empty = line.post >= 1 && line.post <= PostCount &&
                               folder_.state.horseTable(line.post).name.find_first_not_of(' ') == std::string::npos;
            if (RaceIdentity{line.raceNumber, line.stamp} == race && empty)
                horses.push_back({std::to_string(line.post), "", line.saddle, line.name});
        }
    } catch (const FileError&) {
    }
    return horses;
}

int RaceCard::postWearing(const std::vector<HorseRow>& card, const std::string& saddle)
{
    const std::string wanted = trimmedUpper(saddle);
    // Without this, a blank saddle would match the first horse whose own saddle number is blank.
    // Where two horses wear the same number, the lower post is returned.
    if (wanted.empty()) return 0;
    for (std::size_t i = 0; i < card.size() && i < PostCount; ++i)
        if (!trimmedUpper(card[i].name).empty() && trimmedUpper(card[i].saddle) == wanted)
            return static_cast<int>(i) + 1;
    return 0;
}

std::string RaceCard::horseTitle(const HorseRow& horse)
{
    std::string saddle = horse.saddle;
    while (!saddle.empty() && saddle.back() == ' ') saddle.pop_back();
    return saddle.empty() ? horse.name : saddle + " - " + horse.name;
}

// canScratch must hold for card and post, since the row is indexed directly. The roster and ledger
// are loaded before the refunds are worked out from the tables. A plan with a refusal stops early
// and carries no card to commit.
RefundPlan RaceCard::planScratch(const std::vector<HorseRow>& card, int post)
{
    RefundPlan plan;
    plan.post = post;
    plan.name = card[static_cast<std::size_t>(post - 1)].name;
    if (plan.refusal = gate_.refusal(PhaseGate::Act::Scratch); !plan.refusal.empty()) return plan;
    roster_.load(FileOp::RosterRead, RaceRoster::MissingRoster::Fail);
    ledger_.load();
    plan.minusBets = minusBetsFor(folder_.state, 0, post);
    // betCount - 1 is the number of records already held: with betCount at 101, five refunds make
    // 105. Reaching MaxBets exactly is still allowed.
    if (folder_.state.betCount - 1 + static_cast<int>(plan.minusBets.size()) > MaxBets) {
        plan.refusal = "Cannot scratch " + plan.name + ": its refunds would take the race past " +
                       std::to_string(MaxBets) + " bet records.";
        return plan;
    }
    plan.document = ledger_.refundDocument("RACE " + std::to_string(gate_.raceNumber()) + "  REFUND BETS ON " +
                                               horseTitle(card[static_cast<std::size_t>(post - 1)]),
                                           post);
    // Refund amounts are negative, so subtracting them gives the printed figure: -2 and -5 make 7.
    double total = 0;
    for (const BetRecord& minus : plan.minusBets) total -= minus.amount;
    plan.refundTotal = total;
    if (total != 0) {
        plan.document.push_back(" ");
        plan.document.push_back("TOTAL REFUNDED " + folder_.currency(total));
    }
    plan.card = card;
    HorseRow& scratched = plan.card[static_cast<std::size_t>(post - 1)];
    scratched.pool = "0";
    scratched.saddle.clear();
    scratched.name.clear();
    return plan;
}

Committed RaceCard::commitScratch(const RefundPlan& plan)
{
    // A copy, because writeScratch blanks this row of the tables before it records the saddle
    // number.
    const HorseRow scratched = folder_.state.horseTable(plan.post);
    Committed done;
    // The refunds and the card that no longer runs the horse are one change
    // of the shared night, made on the card the plan was made from.
    bool refunded = false;
    try {
        folder_.sharing([&](const ListsMoved& moved) {
            checkCardUnchanged(moved, "the horse was not scratched and nothing was refunded");
            if (!plan.document.empty() || !plan.minusBets.empty())
                ledger_.beginRefund({RefundIntent::Kind::Scratch, folder_.ledgerRace, folder_.state.betCount - 1,
                                     plan.post, plan.name, plan.minusBets, plan.document});
            // The intent goes down before the first refund record, so that a scratch cut off after
            // its refunds can still have its card finished by finishScratch.
            done = ledger_.appendMinusBets(plan.minusBets);
            refunded = true;
            if (!done.failure) writeScratch(plan, scratched, done);
        });
    } catch (const FileError& e) {
        // The refunds stand where what was kept before the failure stays:
        // their list still goes out, with the failure told.
        if (!refunded || plan.minusBets.empty() || folder_.lists->changesAllOrNothing()) throw;
        done.failure = e;
    }
    folder_.notify(&RaceListener::cardChanged);
    folder_.notify(&RaceListener::moneyChanged);
    return done;
}

// Reloading first makes the test for an empty post go by the card as kept, so a second run on a
// finished scratch changes nothing.
void RaceCard::finishScratch(int post)
{
    load(FileOp::HorsesRead);
    if (post < 1 || post > PostCount || !runs(folder_.state.horseTable(post))) return;
    RefundPlan plan;
    plan.post = post;
    plan.name = folder_.state.horseTable(post).name;
    for (int p = 1; p <= PostCount; ++p) plan.card.push_back(folder_.state.horseTable(p));
    HorseRow& scratched = plan.card[static_cast<std::size_t>(post - 1)];
    scratched.pool = "0";
    scratched.saddle.clear();
    scratched.name.clear();
    Committed done;
    // plan.minusBets was left empty, which makes writeScratch throw a card failure to the caller
    // instead of holding it in done.
    writeScratch(plan, folder_.state.horseTable(post), done);
    if (done.failure) throw *done.failure;
    folder_.notify(&RaceListener::cardChanged);
}

// The tables change only after keepCard succeeds. When it fails with refunds already made, the
// scratch line is still written, but scratchedHorses leaves it out as long as the post has a
// horse.
void RaceCard::writeScratch(const RefundPlan& plan, const HorseRow& scratched, Committed& done)
{
    try {
        folder_.passStep("scratched card");
        // The backup follows, so that Use Backup Files never brings the
        // scratched horse (and bets on it) back.
        folder_.lists->keepCard(plan.card, ListKeeper::CardForm::AsIs);
        for (int p = 1; p <= PostCount; ++p) folder_.state.horseTable(p) = plan.card[static_cast<std::size_t>(p - 1)];
    } catch (const FileError& e) {
        // With no refunds there is no list to hand back, so the failure goes straight up. With
        // refunds it travels in done, and the caller still gets the records to print.
        if (plan.minusBets.empty()) throw;
        done.failure = e;
    }
    try {
        const RaceIdentity race = gate_.inProgress().race;
        folder_.lists->keepScratch({race.number, race.stamp, plan.post, scratched.saddle, plan.name});
    } catch (const FileError&) {
        // Only the board's SCRATCHED line is lost; the scratch stands.
    }
}

} // namespace stridemark
