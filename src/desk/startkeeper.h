#pragma once

#include "night/raceidentity.h"
#include "night/settled.h"
#include "transition.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

// What a store does at a desk's start and around a change of the night in
// several steps: the files keep intents and copies and put them right; the
// server's changes are whole, so it keeps nothing of them (the defaults).
class StartKeeper {
public:
    virtual ~StartKeeper() = default;

    // A change of the night in several steps (Next Race, a race called off,
    // Initialize Files): the files keep it as begun before its first step
    // (the Transition file) and end it after its last, so that one cut off
    // part-way is finished at the next start. The server's is one
    // transaction, never half done: it keeps nothing of it.
    virtual void keepTransitionBegun(const Transition& t) { (void)t; }
    virtual void endTransition() {}
    // The transition begun and not ended (none on the server).
    virtual std::optional<Transition> transitionUnderWay() const { return std::nullopt; }
    // The transition under way that the race in progress (now) is to
    // finish. One that cannot be read, or that belongs to another race, is
    // set aside and nothing is done from it; what the operator is to be told
    // of it is put in told.
    virtual std::optional<Transition> transitionToFinish(const RaceIdentity& now, std::string& told);
    // What the store puts right of its own at a desk's start, before a
    // transition cut off is finished: what the operator is to be told (the
    // files: a record folder half made, one without its Summary, Night
    // against its backup). Nothing on the server, whose changes are whole.
    virtual std::vector<std::string> putRightAtStart() { return {}; }
    // Reads of one moment (a desk's start): while held, the same read of
    // the night is answered from its first answer, until this desk changes
    // anything. Nothing to hold where the reads are the desk's own files.
    virtual void holdReads(bool hold) { (void)hold; }
    // Once a start has finished what was cut off, what the store catches up
    // of its own copies (the files: a result or payments of another race set
    // aside; a payment that one copy holds and the other lost, written just
    // before the program stopped and perhaps never shown as paid, put into
    // both), told: but for toldAlready, the payment the desk's own note of
    // a payment under way has told. Nothing on the server.
    virtual std::vector<std::string> catchUpAtStart(const RaceIdentity& now,
                                                    const std::optional<Payment>& toldAlready);
};

} // namespace stridemark
