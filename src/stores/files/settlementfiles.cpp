/*
 * Reads and forms the records of a race's result and of its payments. A record is accepted in two
 * forms: with race number and stamp in front, or without them, which gives race number 0 and an
 * empty stamp. The longer form is tried first, and it is the one resultsFields and paymentRecord
 * produce. A result is taken whole or not at all, while payments are kept up to the first damaged
 * record.
 */
#include "settlementfiles.h"

#include "core/filechannels.h"
#include "core/fileerror.h"
#include "core/recordform.h"

#include <string_view>

namespace stridemark {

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
    // Shared by both forms, which differ only in what stands before these four fields.
    const auto finishers = [&](RecordReader& r) {
        kept.input.winPost = r.readWhole();
        kept.input.placePost = r.readWhole();
        kept.input.showPost = r.readWhole();
        kept.input.housePercent = r.readText();
        return true;
    };
    // Exactly one complete line counts as a result: no line, a second line or a torn end makes the
    // file damaged, not missing.
    const bool whole = lines.size() == 1 && !torn &&
                       (readsWhole(lines[0],
                                   [&](RecordReader& r) {
                                       kept.race.number = r.readWhole();
                                       kept.race.stamp = r.readText();
                                       return finishers(r);
                                   }) ||
                        readsWhole(lines[0], [&](RecordReader& r) {
                            // The failed first try may have left a number or stamp behind, so the
                            // race is set back before the finishers are read again from the start
                            // of the line.
                            kept.race = RaceIdentity{0, ""};
                            return finishers(r);
                        }));
    if (whole)
        read.result = kept;
    else
        read.damaged = true;
    return read;
}

// The order must stay that of the longer form in readResultsFile. The house percent travels as
// text in both directions, so no number conversion touches it here.
std::vector<Field> resultsFields(const RaceIdentity& race, const PayoffInput& input)
{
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
        // A bettor outside 1..MaxBettors fails the form being tried, just as an unreadable field
        // does. The amount is not checked against a range here.
        const auto paid = [&](RecordReader& r) {
            p.bettor = r.readWhole();
            p.name = r.readText();
            p.amount = r.readNumber();
            p.when = r.readText();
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
            // Counted from 1: damage at i = 2 gives 3, with the first two payments already in the
            // list. Reading stops there, so later records are not returned.
            read.damagedRecord = static_cast<int>(i) + 1;
            return read;
        }
        read.payments.push_back(p);
    }
    return read;
}

// Same field order as the longer form in readPaymentsFile; a change to one needs the other.
std::string paymentRecord(const Payment& p)
{
    return formatRecord({Field::numberField(p.race.number), Field::textField(p.race.stamp),
                         Field::numberField(p.bettor), Field::textField(p.name), Field::singleField(p.amount),
                         Field::textField(p.when)});
}

} // namespace stridemark
