// Night as found at start-up: the race in progress and its phase, trusted
// only with a race number 1..999; a file that cannot be trusted is kept aside
// and the race is taken from the night's record.

#include "fuzzfolder.h"
#include "stores/files/nightfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stridemark;
    fuzz::ScratchRace scratch;
    Race& race = scratch.race;
    fuzz::writeRace();
    fuzz::writeInput("Night", data, size);
    try {
        if (const std::optional<RaceInProgress> night = readNightFile(fuzz::scratchFolder() + "Night"))
            if (night->race.number < 1 || night->race.number > MaxRaceNumber) std::abort();
    } catch (const FileError&) {
    }
    try {
        (void)race.recovery().recover();
    } catch (const FileError&) {
    }
    const int number = race.gate().raceNumber();
    if (number < 1 || number > MaxRaceNumber) std::abort();
    for (const auto act :
         {PhaseGate::Act::PlaceBet, PhaseGate::Act::CloseBetting, PhaseGate::Act::NextRace, PhaseGate::Act::ClearAll})
        (void)race.gate().refusal(act);
    race.closeFiles();
    return 0;
}
