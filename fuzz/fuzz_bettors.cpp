// Bettors loaded into the roster in file order, then a new bettor numbered.

#include "core/datafiles.h"
#include "core/fileerror.h"
#include "core/roster.h"
#include "fuzzfolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stridemark;
    fuzz::ScratchRace scratch;
    RaceState& race = scratch.race;
    FileChannels& files = scratch.files;
    fuzz::writeInput("Bettors", data, size);
    try {
        files.openInput(WorkChannel, dataFile(race, "Bettors"));
        readBettorsInOrder(race, files);
        files.close(WorkChannel);
    } catch (const FileError&) {
        files.close(WorkChannel);
        return 0;
    }
    if (race.bettorCount < 1 || race.bettorCount > MaxBettors + 1) std::abort();
    for (int i = 1; i < race.bettorCount; ++i) (void)findBettorRow(race, race.bettorList(i).name);
    (void)newBettorNumber(race, {});
    return 0;
}
