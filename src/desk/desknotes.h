#pragma once

#include "night/raceidentity.h"
#include "night/settled.h"

#include "core/racestate.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

class RaceFolder;

// A refund under way (a scratch, a bettor deleted, a race called off),
// written down whole before its first record: its minus bets and the refund
// list that goes with them. A refund cut off by a kill or a failed write is
// finished whole from it at the next start, never left part-way, and its
// list is printed (or kept as a PDF) as the last step. The file is removed
// once the list has gone out.
struct RefundIntent {
    enum class Kind { Scratch, DeleteBettor, ClearAll };
    Kind kind = Kind::Scratch;
    RaceIdentity race;     // the race in progress when it began
    int recordsBefore = 0; // the race's bet records before its first minus bet
    int post = 0;          // a scratch: the post
    std::string name;      // the horse or the bettor
    std::vector<BetRecord> minusBets;
    std::vector<std::string> document; // the refund list
};

// The intent's text, ending with a closing record: an intent cut off while
// it was written lacks it and never began.
std::string refundIntentText(const RefundIntent& intent);
// Nothing when the text was cut off; error 13/62 when it is whole but
// cannot be read.
std::optional<RefundIntent> refundIntentOf(const std::string& text);
// "the scratch of 6 - DUST DEVIL", for what the operator is told.
std::string refundTitle(const RefundIntent& intent);

// A payment under way, written down before its first record and removed
// once it is on file: a start that finds it tells the operator whether the
// payment was made, since the screen may never have shown it. One record:
// the payment, whether it is a late winner's (from the night's record), and
// a closing word (a note cut off while it was written never began).
struct PayingIntent {
    Payment payment;
    bool late = false;
};
std::string payingIntentText(const PayingIntent& intent);
// Nothing when the text was cut off; error 13 when it is whole but cannot
// be read.
std::optional<PayingIntent> payingIntentOf(const std::string& text);

// What this desk was doing when it stopped, noted in its own folder before
// it began: a payment (Paying) and a refund with its list (Refund). They
// are the desk's own on every store: the payment its screen may never have
// shown, the refund list that comes out of its printer.
class DeskNotes {
public:
    enum class Note { Paying, Refund };
    static const char* fileName(Note note);

    explicit DeskNotes(RaceFolder& folder) : folder_(folder) {}

    // Written whole and synced.
    void keep(Note note, const std::string& text);
    // The note's text; nothing when there is none.
    std::optional<std::string> read(Note note) const;
    // Removed, synced: a power cut cannot bring it back.
    void drop(Note note);
    // A note that cannot be read, renamed aside; its name in the folder.
    std::string setAside(Note note);

    void keepRefund(const RefundIntent& intent) { keep(Note::Refund, refundIntentText(intent)); }
    std::optional<RefundIntent> refund() const;
    void keepPaying(const PayingIntent& intent) { keep(Note::Paying, payingIntentText(intent)); }
    std::optional<PayingIntent> paying() const;

private:
    RaceFolder& folder_;
};

} // namespace stridemark
