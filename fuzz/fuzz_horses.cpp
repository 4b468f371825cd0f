// Horses opened as the race card opens it (a card that cannot be read whole is
// kept aside and recovered) and as the betting and results screens read it,
// with the pools, colours and odds built from what was read.

#include "fuzzfolder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stridemark;
    fuzz::ScratchRace scratch;
    Race& race = scratch.race;
    fuzz::removeFile("Bets");
    fuzz::writeInput("Horses", data, size);
    try {
        race.openForBetting();
    } catch (const FileError&) {
    }
    fuzz::writeInput("Horses", data, size);
    try {
        (void)race.card().openCard();
    } catch (const FileError&) {
    }
    race.closeFiles();
    return 0;
}
