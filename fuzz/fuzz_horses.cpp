// Horses loaded as the race card and the betting screen load it: 21 records,
// each pool one digit (or the card's recovery), then the pool table, colours
// and odds built from what was read.

#include "core/datafiles.h"
#include "core/fileerror.h"
#include "fuzzfolder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stridemark;
    fuzz::ScratchRace scratch;
    RaceState& race = scratch.race;
    FileChannels& files = scratch.files;
    fuzz::writeInput("Horses", data, size);
    try {
        files.openInput(WorkChannel, dataFile(race, "Horses"));
        for (int h = 1; h <= PostCount; ++h) {
            const HorseRow horse = readHorseRecord(files, WorkChannel);
            if (!isPoolDigit(horse.pool)) throwFileError(errc::TypeMismatch);
            race.horseTable(h) = horse;
        }
        files.close(WorkChannel);
    } catch (const FileError&) {
        files.close(WorkChannel);
    }
    fillPoolColours(race);
    for (int h = 1; h <= PostCount; ++h)
        if (const int pool = poolValue(race.horseTable(h).pool); pool > 0)
            race.poolTable(pool).number = race.horseTable(h).pool;
    ComputeOdds(race);
    return 0;
}
