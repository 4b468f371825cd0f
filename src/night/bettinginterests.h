#pragma once

#include "core/racestate.h"

#include <string>
#include <vector>

namespace stridemark {

// One line of the board while betting: a betting interest (a horse, or the
// horses of one pool together).
struct BoardLine {
    int post = 0;        // the first post of the line: where it stands on the board
    std::string saddles; // "1 / 1A"
    std::string names;   // "RED ROVER / NIGHT OWL"
    std::string odds;    // as the betting screen shows them
    double money = 0;
    int pool = 0;
    bool favourite = false;
    bool scratched = false; // shown as SCRATCHED, with no money and no odds
};

// The betting interests of the race in post order: empty and scratched posts
// left out, pool mates on one line; the favourite is the line (or lines) with
// the most money, when any money is bet.
std::vector<BoardLine> boardLines(const RaceState& race);

// A finisher with the horses it finishes with: a horse of a pool wins (or
// places, or shows) with all its pool mates. Saddle numbers and names each
// joined by " / "; empty for a post off the card.
struct Finisher {
    std::string saddles;
    std::string names;
};
Finisher finisherWithPoolMates(const RaceState& race, int post);

// The pool mates of a finisher as the results screen lists them in its
// finisher box, in the board's form ("1 / 1A  RED ROVER / NIGHT OWL");
// empty for a horse of no pool.
std::string poolMatesText(const RaceState& race, int post);

} // namespace stridemark
