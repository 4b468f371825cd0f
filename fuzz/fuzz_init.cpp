// Init as found at start-up: banner and data folder, read as far as they go.

#include "fuzzfolder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stridemark;
    fuzz::ScratchRace scratch;
    fuzz::writeInput("Init", data, size);
    if (!scratch.race.readInit()) std::abort(); // the file is there: it must open
    return 0;
}
