// Bettors opened as the roster screen opens it, then a new bettor numbered and
// every bettor found by name.

#include "fuzzfolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stridemark;
    fuzz::ScratchRace scratch;
    Race& race = scratch.race;
    fuzz::removeFile("Bets");
    fuzz::writeInput("Bettors", data, size);
    try {
        race.roster().openRoster();
    } catch (const FileError&) {
        return 0;
    }
    const RaceState& state = race.state();
    if (state.bettorCount < 1 || state.bettorCount > MaxBettors + 1) std::abort();
    for (int i = 1; i < state.bettorCount; ++i) (void)race.roster().findBettor(state.bettorList(i).name);
    (void)race.roster().addBettor("NEW-BETTOR");
    return 0;
}
