/*
 * Turns a typed or scanned serial into one outcome with the text that tells it, and pays a winner
 * from it. scan works from the serial's digits to the receipt book and then to the race's files,
 * and the first check that settles the matter ends it. pay scans again and hands the payment to
 * settlement_ only if it is still due for the same race and name. Reprints are built from the kept
 * receipts and from one that could not be kept, which the caller passes in.
 */
#include "receiptscan.h"

#include "nightstore.h"
#include "racefolder.h"
#include "readers.h"

#include "night/nightrecord.h"

#include <algorithm>

namespace stridemark {

namespace {

using Outcome = ScannedReceipt::Outcome;

// Takes the scan by value, so whatever was filled in before the outcome was known (digits,
// receipt, winnings) goes back with it.
ScannedReceipt said(ScannedReceipt s, Outcome outcome, std::string text)
{
    s.outcome = outcome;
    s.text = std::move(text);
    return s;
}

// The bettor's winnings, a line a finisher: what each of its pools pays them.
std::vector<std::string> winningLines(const RaceBook& book, const WinnerPayment& due, const RaceFolder& folder)
{
    static const char* const places[] = {"1st", "2nd", "3rd"};
    static const char* const pools[] = {"WIN", "PLACE", "SHOW"};
    // The amounts run win-win, win-place, win-show, place-place, place-show, show-show.
    const std::size_t first[] = {0, 3, 5};
    std::vector<std::string> lines;
    for (std::size_t f = 0; f < 3; ++f) {
        std::string line;
        // A finisher's amounts run from first[f] to where the next one's begin, and its first pool
        // is pools[f]. For f = 1, i is 3 and 4, and f + i - first[f] gives 1 and 2: PLACE and
        // SHOW. The last ends at 6, as first has no fourth entry to read.
        for (std::size_t i = first[f]; i < (f == 2 ? 6 : first[f + 1]); ++i)
            if (due.amounts[i] > 0)
                line += std::string("   ") + pools[f + i - first[f]] + " " + folder.currency(due.amounts[i]);
        if (!line.empty()) lines.push_back(std::string(places[f]) + "  " + book.finishers[f] + line);
    }
    return lines;
}

} // namespace

// The order of the checks matters: each message takes for granted what the earlier ones ruled out,
// and s.receipt is filled only once one receipt has been found for one bettor.
ScannedReceipt ReceiptScanner::scan(const std::string& typed)
{
    ScannedReceipt s;
    const SerialRead read = readSerial(typed);
    // Kept even when the scan fails; pay scans from these digits, not from what was typed.
    s.digits = read.digits;
    if (read.outcome == SerialRead::Outcome::NotASerial)
        return said(s, Outcome::NotASerial,
                    "\"" + typed +
                        "\" is not a receipt's serial: a serial is the 16 digits under the receipt's "
                        "barcode.");
    const std::string serial = inFours(read.digits);
    if (read.outcome == SerialRead::Outcome::BadCheck)
        return said(s, Outcome::BadCheck,
                    "The serial " + serial +
                        " does not check: a digit was misread or mistyped. Scan the receipt "
                        "again, or type the 16 digits under its barcode.");
    ReceiptBookRead book;
    try {
        book = store_.findReceipts({read.serial.race, read.serial.receipt});
    } catch (const FileError& e) {
        return said(s, Outcome::Unreadable, "The night's receipts cannot be read now (" + e.description + ").");
    }
    // Checked before the receipt is looked for, since numbers count within one night: another
    // night's receipt 12 could otherwise be taken for tonight's. A book without a night number
    // matches no serial.
    if (!book.night || *book.night != read.serial.night)
        return said(s, Outcome::OtherNight,
                    "Receipt " + serial + " was not printed tonight: it is a receipt of another race night, and " +
                        "nothing is paid on it here.");
    const std::string number = std::to_string(read.serial.receipt);
    const std::string raceNumber = std::to_string(read.serial.race);
    // Searched from the end, so the receipt kept last is taken where a number occurs more than
    // once.
    const auto found = std::find_if(book.receipts.rbegin(), book.receipts.rend(), [&](const KeptReceipt& r) {
        return r.number == read.serial.receipt && r.race.number == read.serial.race;
    });
    if (found == book.receipts.rend())
        return said(s, Outcome::NotFound,
                    "Receipt " + number + " of race " + raceNumber + " is not among tonight's receipts" +
                        (book.damagedRecord ? " (the file of receipts is damaged from record " +
                                                  std::to_string(book.damagedRecord) + ")"
                                            : std::string()) +
                        ": pay its bettor from the winners list.");
    // Two receipts of one number in a race (a count lost before the book
    // numbered on from itself): the scan cannot tell whose it is.
    const auto twice = std::count_if(book.receipts.begin(), book.receipts.end(), [&](const KeptReceipt& r) {
        // Only another name makes it a clash. The same bettor's receipt kept twice under one
        // number still says who is to be paid.
        return r.number == read.serial.receipt && r.race.number == read.serial.race && r.name != found->name;
    });
    if (twice > 0)
        return said(s, Outcome::NotFound,
                    "Receipt " + number + " of race " + raceNumber +
                        " was numbered twice tonight, for two bettors: pay its bettor from the winners list.");
    s.receipt = *found;
    const std::string& name = s.receipt.name;
    const std::string head = "Receipt " + number + " - race " + raceNumber + " - " + name + ": ";

    RaceBook raceBook;
    std::string recordFolder;
    try {
        const RaceInProgress now = gate_.inProgress();
        // The race in progress is read from its current files, any other from the night's record.
        if (now.race == s.receipt.race) {
            raceBook = night_.currentBook();
        } else {
            for (const RecordedRace& r : night_.recordedRaces())
                if (r.race == s.receipt.race) {
                    raceBook = r.book();
                    recordFolder = r.folder;
                    // Decides two things later: where the bets are read below, and which way pay
                    // settles the winner.
                    s.lateRace = true;
                }
            if (!s.lateRace)
                return said(s, Outcome::Unreadable,
                            head + "race " + raceNumber +
                                " is not in the night's record, so nothing can be paid on it.");
        }
    } catch (const FileError& e) {
        return said(s, Outcome::Unreadable, head + "the race's files cannot be read now (" + e.description + ").");
    }
    // Asked first, so a race called off is told as such, whatever else its book holds.
    if (raceBook.calledOff)
        return said(s, Outcome::CalledOff,
                    head + "race " + raceNumber + " was called off and every bet on it refunded: nothing is paid.");
    if (!raceBook.problem.empty())
        return said(s, Outcome::Unreadable,
                    head + "race " + raceNumber + " cannot be paid from its files: " + raceBook.problem);
    // A race without winners is let through although it is not official, to get its own message
    // further down.
    if (!raceBook.official && !raceBook.noWinners)
        return said(s, Outcome::NotOfficial,
                    head + "the result of race " + raceNumber +
                        " is not official yet. Winners are paid once CALCULATE PAYOFF has made it official.");
    // Looked up by name and not by receipt, so a bettor with three receipts on the race is refused
    // on the other two once one has been paid.
    const auto paid = std::find_if(raceBook.payments.begin(), raceBook.payments.end(),
                                   [&](const Payment& p) { return p.name == name; });
    if (paid != raceBook.payments.end())
        return said(s, Outcome::Paid,
                    head + "PAID ALREADY. " + name + " was paid " + folder_.currency(paid->amount) + " on " +
                        paid->when + " for race " + raceNumber + ": a winner is paid once, whichever receipt.");
    if (raceBook.noWinners)
        return said(s, Outcome::NoWinners,
                    head + "nobody backed the finishers of race " + raceNumber +
                        ": the race is to be called off and its bets refunded (Clear/Refund All Bets).");
    // due and winnings are filled only here, so they go with the outcome Due.
    if (const std::optional<WinnerPayment> due = raceBook.paymentDueTo(name)) {
        s.due = due;
        s.winnings = winningLines(raceBook, *due, folder_);
        std::string text = head + "WINNER\n";
        for (const std::string& line : s.winnings) text += line + "\n";
        text += "PAY " + folder_.currency(due->amountToPay) + " - Enter pays. It pays all of " + name +
                "'s winnings on race " + raceNumber + ", whichever of their receipts is scanned.";
        return said(s, Outcome::Due, text);
    }
    // No winnings: the bettor's bets on the race stand, or were all taken back.
    double standing = 0;
    try {
        // A race of the record as the store hands it over.
        const std::optional<RaceValues> values = s.lateRace ? store_.valuesOfRace(s.receipt.race) : std::nullopt;
        // Falls back on the bets of the race by its identity, for the race in progress or when the
        // store has no values for a recorded one.
        const FileRead<BetRecord> bets = values ? FileRead<BetRecord>{values->bets, std::nullopt, false}
                                                : store_.readBetsOf(s.receipt.race);
        // Refunds are on file as minus bets, so the plain sum tells what still stands: 5 + 5 - 10
        // gives 0, refunded, while 5 + 5 - 5 leaves 5, a losing bet.
        for (const BetRecord& bet : bets.records)
            if (bet.bettor == s.receipt.bettor) standing += bet.amount;
    } catch (const FileError&) {
        standing = 1; // unknown: said as a losing receipt, which pays nothing either way
    }
    // Half a cent of slack, because sums of doubles may not come back to exactly 0.
    if (standing < 0.005)
        return said(s, Outcome::Refunded,
                    head + "its bets were taken back or refunded, so there is nothing to pay on it.");
    return said(s, Outcome::NoWinningBet,
                head + "no winning bet. " + name + "'s bets on race " + raceNumber + " did not win: nothing to pay.");
}

// Returns either a payment or a refusal.
WinnerPaid ReceiptScanner::pay(const ScannedReceipt& scanned)
{
    WinnerPaid paid;
    // Read again: another desk (or a moment ago, this one) may have paid it.
    const ScannedReceipt now = scan(scanned.digits);
    // The receipt found now must be for the race and bettor that the operator was shown, not just
    // any receipt with winnings due.
    if (now.outcome != Outcome::Due || now.receipt.race != scanned.receipt.race ||
        now.receipt.name != scanned.receipt.name) {
        // The new scan's text gives the reason, for example that the winner was paid in the
        // meantime.
        paid.refusal = now.text;
        return paid;
    }
    const std::string& name = now.receipt.name;
    // payWinner is given only a name, so a race that is already over must go by its identity
    // through payLateWinner.
    if (now.lateRace) {
        paid = settlement_.payLateWinner(now.receipt.race, name);
    } else {
        // Paid from the payoff of the official result, as the winners list pays.
        if (!settlement_.settled()) settlement_.followOfficialResult();
        paid = settlement_.payWinner(name);
    }
    // Settlement gave neither a payment nor a reason; without this text the operator would see
    // nothing at all.
    if (!paid.payment && paid.refusal.empty())
        paid.refusal = name + " is no longer among the bettors of race " + std::to_string(now.receipt.race.number) +
                       ": nothing was paid.";
    return paid;
}

std::vector<std::vector<std::string>> ReceiptScanner::lastReceipt(const std::optional<KeptReceipt>& unkept)
{
    // The unkept receipt comes before the book, being the one the book lacks. It is given no night
    // number, unlike those reprinted from the book.
    if (unkept) return {receiptDocument(*unkept, std::nullopt, folder_.now())};
    const ReceiptBookRead book = store_.readReceipts();
    if (book.receipts.empty()) return {};
    return {receiptDocument(book.receipts.back(), book.night, folder_.now())};
}

std::vector<std::vector<std::string>> ReceiptScanner::receiptsOf(const std::string& name,
                                                                 const std::optional<KeptReceipt>& unkept)
{
    const RaceIdentity race = gate_.inProgress().race;
    const ReceiptBookRead book = store_.readReceipts();
    std::vector<std::vector<std::string>> documents;
    // Only the race in progress counts, matched by identity; the bettor's receipts on earlier
    // races are left out.
    for (const KeptReceipt& r : book.receipts)
        if (r.race == race && r.name == name) documents.push_back(receiptDocument(r, book.night, folder_.now()));
    // Added last, after the kept ones, and only if it belongs to this race and bettor.
    if (unkept && unkept->race == race && unkept->name == name)
        documents.push_back(receiptDocument(*unkept, std::nullopt, folder_.now()));
    return documents;
}

} // namespace stridemark
