#pragma once

#include "night/raceidentity.h"

#include "core/fileerror.h"

#include <optional>
#include <string>

namespace stridemark {

// A change of the night that takes several steps (Next Race, a race called
// off, Initialize Files); the files write it down before its first step. Each
// step can be done again without harm, so a transition cut off by a crash or
// a failed write is finished by the next start, or by the operator's next
// try, and never done twice: the race it began from is named by identity.
struct Transition {
    enum class Kind { NextRace, CallOff, Initialize };
    Kind kind = Kind::NextRace;
    RaceIdentity from; // the race in progress when it began
    RaceIdentity to;   // the race in progress once it is done
    // Initialize Files: what it clears, and the Kept folder that holds a
    // copy of all of it (made whole before the transition was written).
    bool clearHorses = false, clearBettors = false, clearBets = false, clearNight = false;
    std::string kept;

    static Transition between(Kind kind, RaceIdentity from, RaceIdentity to)
    {
        Transition t;
        t.kind = kind;
        t.from = std::move(from);
        t.to = std::move(to);
        return t;
    }
};

// What the operator did, in the words of the menu: "Next Race".
std::string transitionName(Transition::Kind kind);
// The operation a failure of the transition is reported under.
FileOp transitionOp(Transition::Kind kind);

} // namespace stridemark
