// The Transition file: a change of the night in several steps, written down
// before its first.

#include "stores/files/transitionfile.h"

#include "core/filechannels.h"
#include "core/fileerror.h"
#include "core/recordform.h"

namespace stridemark {

namespace {

// The writer and the reader both take their words from here, so they cannot differ. Changing a
// word makes a Transition file already on disk read as nothing.
const char* kindWord(Transition::Kind kind)
{
    switch (kind) {
    case Transition::Kind::NextRace: return "NEXT RACE";
    case Transition::Kind::CallOff: return "CALL OFF";
    case Transition::Kind::Initialize: return "INITIALIZE";
    }
    return "";
}

} // namespace

// An unknown kind, a damaged field or a race number out of range also gives nothing, so the caller
// cannot tell these from a missing file. The file is read outside the try: an error thrown there
// reaches the caller.
std::optional<Transition> readTransitionFile(const std::string& path)
{
    if (!fileExists(path)) return std::nullopt;
    const std::string text = readWholeFile(path);
    // Written in one write and synced before the first step: a record
    // without its line end never began.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return std::nullopt;
    try {
        RecordReader r(text);
        Transition t;
        const std::string kind = r.readText();
        bool known = false;
        for (const auto k : {Transition::Kind::NextRace, Transition::Kind::CallOff, Transition::Kind::Initialize})
            if (kind == kindWord(k)) {
                // t.kind is set only on a match, and known tells a real match from the value t
                // started with.
                t.kind = k;
                known = true;
            }
        if (!known) return std::nullopt;
        t.from.number = r.readWhole();
        t.from.stamp = r.readText();
        t.to.number = r.readWhole();
        t.to.stamp = r.readText();
        // One number holds four flags: 5 is 1 + 4, so horses and bets are cleared while bettors
        // and night are left.
        const int clear = r.readWhole();
        t.clearHorses = clear & 1;
        t.clearBettors = clear & 2;
        t.clearBets = clear & 4;
        t.clearNight = clear & 8;
        t.kept = r.readText();
        // Both races must be in 1..MaxRaceNumber; one bad number discards the whole transition.
        const auto fits = [](int number) { return number >= 1 && number <= MaxRaceNumber; };
        if (!fits(t.from.number) || !fits(t.to.number)) return std::nullopt;
        return t;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// Field order and bit values must match readTransitionFile. Clearing bettors and night gives 2 | 8
// = 10, which reads back as those two flags alone.
std::string transitionRecord(const Transition& t)
{
    const int clear =
        (t.clearHorses ? 1 : 0) | (t.clearBettors ? 2 : 0) | (t.clearBets ? 4 : 0) | (t.clearNight ? 8 : 0);
    return formatRecord({Field::textField(kindWord(t.kind)), Field::numberField(t.from.number),
                         Field::textField(t.from.stamp), Field::numberField(t.to.number), Field::textField(t.to.stamp),
                         Field::numberField(clear), Field::textField(t.kept)});
}

} // namespace stridemark
