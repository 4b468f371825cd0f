#pragma once

#include "night/raceidentity.h"

#include "core/racestate.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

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

inline const char* const RefundFile = "Refund";

// The intent's text, ending with a closing record: an intent cut off while
// it was written lacks it and never began.
std::string refundIntentText(const RefundIntent& intent);
// Nothing when the file is missing or cut off; error 13/62 when it is whole
// but cannot be read.
std::optional<RefundIntent> readRefundIntent(const std::string& path);
// "the scratch of 6 - DUST DEVIL", for what the operator is told.
std::string refundTitle(const RefundIntent& intent);

} // namespace stridemark
