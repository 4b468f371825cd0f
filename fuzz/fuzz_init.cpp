// Init as found at start-up: banner and data folder, read as far as they go.

#include "core/datafiles.h"
#include "fuzzfolder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stridemark;
    fuzz::ScratchRace scratch;
    RaceState& race = scratch.race;
    FileChannels& files = scratch.files;
    const std::string path = fuzz::writeInput("Init", data, size);
    if (!readInitFile(race, files, path)) std::abort(); // the file is there: it must open
    return 0;
}
