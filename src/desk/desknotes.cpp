/*
 * Turns a refund or payment under way into text and back, and keeps each kind of note under its
 * own file name in the desk's folder. Both texts end with a closing word that the reader looks for
 * first: without it the note counts as never begun and gives nothing, while a text that has it but
 * does not parse throws TypeMismatch or whatever the record reader throws. The writer and reader
 * of each form must name the same fields in the same order, since the fields carry no labels.
 */
#include "desknotes.h"

#include "racefolder.h"

#include "core/filechannels.h"
#include "core/fileerror.h"
#include "core/recordform.h"

namespace stridemark {

namespace {

// The words are both written and compared on reading, so changing one makes notes already on disk
// unreadable.
const char* kindWord(RefundIntent::Kind kind)
{
    switch (kind) {
    case RefundIntent::Kind::Scratch: return "SCRATCH";
    case RefundIntent::Kind::DeleteBettor: return "DELETE BETTOR";
    case RefundIntent::Kind::ClearAll: return "CLEAR ALL";
    }
    return "";
}

const char* const Closing = "END OF REFUND";

} // namespace

std::string refundIntentText(const RefundIntent& intent)
{
    // Both list sizes go into the first record, because the reader has no other way to know where
    // the bets stop and the lines begin. Two minus bets and five lines make 1 + 2 + 5 + 1 = 9
    // records.
    std::string text = formatRecord({Field::textField(kindWord(intent.kind)), Field::numberField(intent.race.number),
                                     Field::textField(intent.race.stamp), Field::numberField(intent.recordsBefore),
                                     Field::numberField(intent.post), Field::textField(intent.name),
                                     Field::numberField(static_cast<double>(intent.minusBets.size())),
                                     Field::numberField(static_cast<double>(intent.document.size()))});
    for (const BetRecord& bet : intent.minusBets)
        text += formatRecord({Field::numberField(bet.bettor), Field::numberField(bet.post),
                              Field::numberField(bet.code), Field::numberField(bet.amount)});
    for (const std::string& line : intent.document) text += formatRecord({Field::textField(line)});
    text += formatRecord({Field::textField(Closing)});
    return text;
}

std::optional<RefundIntent> refundIntentOf(const std::string& text)
{
    // The closing is compared in its formatted form, so a text that lost even the last byte of it
    // counts as cut off.
    const std::string closing = formatRecord({Field::textField(Closing)});
    if (text.size() < closing.size() || text.compare(text.size() - closing.size(), closing.size(), closing) != 0)
        return std::nullopt;
    RecordReader r(text);
    RefundIntent intent;
    const std::string kind = r.readText();
    // Kind starts as Scratch, so an unknown word must throw here or it would pass for a scratch.
    bool known = false;
    for (const auto k : {RefundIntent::Kind::Scratch, RefundIntent::Kind::DeleteBettor, RefundIntent::Kind::ClearAll})
        if (kind == kindWord(k)) {
            intent.kind = k;
            known = true;
        }
    if (!known) throw FileError(errc::TypeMismatch, errorDescription(errc::TypeMismatch));
    intent.race.number = r.readWhole();
    intent.race.stamp = r.readText();
    intent.recordsBefore = r.readWhole();
    intent.post = r.readWhole();
    intent.name = r.readText();
    const int bets = r.readWhole();
    const int lines = r.readWhole();
    // Checked before the counts drive the loops; exactly MaxBets bets still pass.
    if (bets < 0 || lines < 0 || bets > MaxBets || intent.recordsBefore < 0)
        throw FileError(errc::TypeMismatch, errorDescription(errc::TypeMismatch));
    for (int i = 0; i < bets; ++i) {
        BetRecord bet;
        bet.bettor = r.readWhole();
        bet.post = r.readWhole();
        bet.code = r.readWhole();
        bet.amount = r.readNumber();
        intent.minusBets.push_back(bet);
    }
    for (int i = 0; i < lines; ++i) intent.document.push_back(r.readText());
    // Catches counts that disagree with the content: if the first record says 4 lines and 5
    // follow, the fifth is read here in place of the closing word and the note is rejected.
    if (r.readText() != Closing) throw FileError(errc::TypeMismatch, errorDescription(errc::TypeMismatch));
    return intent;
}

// The post is not added to a scratch's title, so the name must already carry it, as in "6 - DUST
// DEVIL".
std::string refundTitle(const RefundIntent& intent)
{
    switch (intent.kind) {
    case RefundIntent::Kind::Scratch: return "the scratch of " + intent.name;
    case RefundIntent::Kind::DeleteBettor: return "the deletion of bettor " + intent.name;
    case RefundIntent::Kind::ClearAll: return "Clear/Refund All Bets of race " + std::to_string(intent.race.number);
    }
    return {};
}

namespace {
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

std::optional<PayingIntent> payingIntentOf(const std::string& text)
{
    bool torn = false;
    const std::vector<std::string> lines = wholeLines(text, torn);
    if (lines.empty() || lines.back().find(PayingClosing) == std::string::npos) return std::nullopt;
    PayingIntent intent;
    Payment& p = intent.payment;
    std::string late;
    // The fields are read only when there is exactly one line. The late word must be one of the
    // two written, since the test below would otherwise take any other word for a payment of this
    // race.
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
    if (!whole) throw FileError(errc::TypeMismatch, errorDescription(errc::TypeMismatch));
    intent.late = late == "LATE";
    return intent;
}

const char* DeskNotes::fileName(Note note)
{
    // Any note but Paying maps to Refund, so a further kind needs its own case or it would share
    // that file.
    return note == Note::Paying ? "Paying" : "Refund";
}

void DeskNotes::keep(Note note, const std::string& text)
{
    folder_.files.writeSmallFile(folder_.file(fileName(note)), text);
}

std::optional<std::string> DeskNotes::read(Note note) const
{
    const std::string path = folder_.file(fileName(note));
    if (!fileExists(path)) return std::nullopt;
    return readWholeFile(path);
}

void DeskNotes::drop(Note note)
{
    const std::string path = folder_.file(fileName(note));
    // Dropping a note that is not there does nothing, so a repeated drop is harmless.
    if (fileExists(path)) deleteFileSynced(path);
}

std::string DeskNotes::setAside(Note note)
{
    return folder_.keepAside(fileName(note));
}

// Empty both when there is no file and when its text was cut off; read() tells the two apart.
std::optional<RefundIntent> DeskNotes::refund() const
{
    const std::optional<std::string> text = read(Note::Refund);
    return text ? refundIntentOf(*text) : std::nullopt;
}

std::optional<PayingIntent> DeskNotes::paying() const
{
    const std::optional<std::string> text = read(Note::Paying);
    return text ? payingIntentOf(*text) : std::nullopt;
}

} // namespace stridemark
