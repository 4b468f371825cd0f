/*
 * Turns the settlement's records (a race's result, its payments, the note of a payment under way)
 * into record fields or text and reads them back. Each reader looks first whether the file exists,
 * splits its text into complete lines, and parses a line through a helper that turns a layout
 * error into a plain false. Results and payments are tried first in the layout that names the
 * race, then in the shorter one without it. Nothing is written to disk here: the caller saves what
 * the formatting functions return.
 */
#include "settlementfiles.h"

#include "core/filechannels.h"
#include "core/fileerror.h"
#include "core/recordform.h"

#include <string_view>

namespace stridemark {

namespace {

// The lines of a file, each without its CR LF; the last one only when it
// ends with a line end (tornTail says whether something followed it).
std::vector<std::string> wholeLines(const std::string& text, bool& tornTail)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) break;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines of nothing but spaces are dropped, so callers count records, not lines of the
        // file.
        if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
        start = end + 1;
    }
    // Here start is just past the last line end: "A\r\nB" gives the one line A and a torn tail B,
    // while trailing blanks or a stray CR are not torn.
    tornTail = text.find_first_not_of(" \r\n", start) != std::string::npos;
    return lines;
}

// Reads one record of a line with read, which returns false or throws when
// the line is not of its layout; true when the line was read to its end.
template <typename Read> bool readsWhole(const std::string& line, Read read)
{
    // Fields left over fail the read as surely as missing ones, which is what tells the longer
    // layout from the shorter. A failed read may already have filled some of its targets.
    try {
        RecordReader reader(line);
        return read(reader) && reader.atEnd();
    } catch (const FileError&) {
        return false;
    }
}

} // namespace

ResultsRead readResultsFile(const std::string& path)
{
    ResultsRead read;
    if (!fileExists(path)) {
        read.missing = true;
        return read;
    }
    bool torn = false;
    const std::vector<std::string> lines = wholeLines(readWholeFile(path), torn);
    KeptResult kept;
    const auto finishers = [&](RecordReader& r) {
        kept.input.winPost = r.readWhole();
        kept.input.placePost = r.readWhole();
        kept.input.showPost = r.readWhole();
        kept.input.housePercent = r.readText();
        return true;
    };
    // Exactly one complete record counts as a result: an empty file, a second record or a torn
    // tail all make it damaged.
    const bool whole = lines.size() == 1 && !torn &&
                       (readsWhole(lines[0],
                                   [&](RecordReader& r) {
                                       kept.race.number = r.readWhole();
                                       kept.race.stamp = r.readText();
                                       return finishers(r);
                                   }) ||
                        readsWhole(lines[0], [&](RecordReader& r) {
                            // The first try may have set the race before it failed, so it is reset
                            // before the line is read again as three posts and a house percentage.
                            kept.race = RaceIdentity{0, ""};
                            return finishers(r);
                        }));
    if (whole)
        read.result = kept;
    else
        read.damaged = true;
    return read;
}

std::vector<Field> resultsFields(const RaceIdentity& race, const PayoffInput& input)
{
    // The order must stay that of the longer layout in readResultsFile.
    return {Field::numberField(race.number),    Field::textField(race.stamp),
            Field::numberField(input.winPost),  Field::numberField(input.placePost),
            Field::numberField(input.showPost), Field::textField(input.housePercent)};
}

PaymentsRead readPaymentsFile(const std::string& path)
{
    PaymentsRead read;
    if (!fileExists(path)) {
        read.missing = true;
        return read;
    }
    bool torn = false;
    const std::vector<std::string> lines = wholeLines(readWholeFile(path), torn);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Payment p;
        const auto paid = [&](RecordReader& r) {
            p.bettor = r.readWhole();
            p.name = r.readText();
            p.amount = r.readNumber();
            p.when = r.readText();
            // A bettor number out of range fails the record like a bad layout, so it is reported
            // as damaged and not returned as a payment.
            return p.bettor >= 1 && p.bettor <= MaxBettors;
        };
        const bool whole = readsWhole(lines[i],
                                      [&](RecordReader& r) {
                                          p.race.number = r.readWhole();
                                          p.race.stamp = r.readText();
                                          return paid(r);
                                      }) ||
                           readsWhole(lines[i], [&](RecordReader& r) {
                               p.race = RaceIdentity{0, ""};
                               return paid(r);
                           });
        if (!whole) {
            // Payments read before the damaged record stay in the list: a bad third record gives
            // damagedRecord 3 and two payments. Callers must look at damagedRecord before taking
            // the list as complete.
            read.damagedRecord = static_cast<int>(i) + 1;
            return read;
        }
        read.payments.push_back(p);
    }
    return read;
}

std::string paymentRecord(const Payment& p)
{
    // Same field order as the longer layout in readPaymentsFile; a change to one needs the other.
    return formatRecord({Field::numberField(p.race.number), Field::textField(p.race.stamp),
                         Field::numberField(p.bettor), Field::textField(p.name), Field::singleField(p.amount),
                         Field::textField(p.when)});
}

namespace {
// Written as the last field, so finding it shows that the writing reached the end of the record.
const char* const PayingClosing = "END OF PAYMENT";
} // namespace

std::string payingIntentText(const PayingIntent& intent)
{
    const Payment& p = intent.payment;
    return formatRecord({Field::numberField(p.race.number), Field::textField(p.race.stamp),
                         Field::numberField(p.bettor), Field::textField(p.name), Field::singleField(p.amount),
                         Field::textField(p.when), Field::textField(intent.late ? "LATE" : "THIS RACE"),
                         Field::textField(PayingClosing)});
}

std::optional<PayingIntent> readPayingIntent(const std::string& path)
{
    if (!fileExists(path)) return std::nullopt;
    bool torn = false;
    const std::vector<std::string> lines = wholeLines(readWholeFile(path), torn);
    // A record whose line end is missing is not among the lines, so it too counts as never begun.
    if (lines.empty() || lines.back().find(PayingClosing) == std::string::npos) return std::nullopt;
    PayingIntent intent;
    Payment& p = intent.payment;
    std::string late;
    const bool whole = lines.size() == 1 && readsWhole(lines[0], [&](RecordReader& r) {
                           p.race.number = r.readWhole();
                           p.race.stamp = r.readText();
                           p.bettor = r.readWhole();
                           p.name = r.readText();
                           p.amount = r.readNumber();
                           p.when = r.readText();
                           late = r.readText();
                           return r.readText() == PayingClosing && (late == "LATE" || late == "THIS RACE") &&
                                  p.bettor >= 1 && p.bettor <= MaxBettors;
                       });
    // The closing word is there but the record does not parse. Returning nothing would look the
    // same as no payment under way, so this throws instead.
    if (!whole) throw FileError(errc::TypeMismatch, errorDescription(errc::TypeMismatch));
    intent.late = late == "LATE";
    return intent;
}

} // namespace stridemark
