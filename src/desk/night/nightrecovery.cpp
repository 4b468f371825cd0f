// What a start puts right in the night: a folder of another night moved
// aside, a transition cut off finished, the race in progress made sure of.

#include "desk/night/nightrecord.h"

#include "desk/bettingdesk.h"
#include "desk/racecard.h"
#include "desk/raceroster.h"
#include "desk/readers.h"
#include "desk/settlement.h"

#include "core/money.h"
#include "printing/printzones.h"
#include "printing/refundlist.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace stridemark {


std::vector<std::string> NightRecord::recoverNight()
{
    std::vector<std::string> told;
    told = store_.putRightAtStart();
    if (std::string finished = finishInterrupted(); !finished.empty()) told.push_back(finished);
    bool rewrite = true;
    std::optional<RaceInProgress> before;
    try {
        before = store_.readRaceInProgress();
        rewrite = !before;
    } catch (const FileError&) {
        // Told by the store's start (the files: a Night file that could not
        // be trusted, kept aside if it could be); the race in progress is
        // taken from the night's record.
    }
    RaceInProgress now = gate_.inProgress();
    const ResultsRead results = store_.readResult();
    if (rewrite && !store_.holdsSettlement()) now.race.stamp = newRaceStamp();
    // Without a Night file, a result kept for the race that follows the
    // record is that race's: its identity is taken from the result.
    if (rewrite && results.result && results.result->race.number == now.race.number &&
        !inRecord(results.result->race))
        now.race = results.result->race;
    // CALCULATE PAYOFF cut off between keeping the result and making it
    // official: the result kept is this race's, so it is official.
    if (now.phase != Phase::Official && results.result && belongsTo(results.result->race, now.race)) {
        now.phase = Phase::Official;
        rewrite = true;
    }
    try {
        if (rewrite) gate_.writeNight(now, before);
    } catch (const FileError&) {
        // A read-only folder (a locked stick): the race is still read as it
        // stands, and the first change of its phase reports the failure.
    }
    return told;
}

std::string NightRecord::finishInterrupted()
{
    std::string told;
    const std::optional<Transition> t = store_.transitionToFinish(gate_.inProgress().race, told);
    if (!t) return told;
    during(transitionOp(t->kind), [&] { runTransition(*t); });
    return transitionName(t->kind) + " for race " + std::to_string(t->from.number) +
           " was cut off before it was finished (the program stopped, or a file could not be "
           "written). It has "
           "been finished now: " +
           (t->kind == Transition::Kind::Initialize
                ? "the files chosen were cleared, and kept first in " + t->kept + "."
                : "race " + std::to_string(t->from.number) + " is in the night's record" +
                      (t->kind == Transition::Kind::CallOff ? " as called off, its bets refunded" : "") +
                      ", and race " + std::to_string(t->to.number) + " can take bets.");
}

} // namespace stridemark
