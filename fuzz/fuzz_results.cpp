// Results as found at start-up and by every operation that pays: read whole
// or damaged, caught up into its backup, judged for whose race it is, and
// paid from when it can be.

#include "fuzzfolder.h"

#include "stores/files/settlementfiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stridemark;
    fuzz::ScratchRace scratch;
    Race& race = scratch.race;
    fuzz::writeRace();
    fuzz::writeInput("Results", data, size);
    const ResultsRead read = readResultsFile(fuzz::scratchFolder() + "Results");
    if (read.result && read.damaged) std::abort();
    try {
        (void)race.recovery().recover();
        (void)race.settlement().settlementProblem();
        race.openForBetting();
        if (race.gate().refusal(PhaseGate::Act::PayWinner).empty())
            for (const WinnerLine& w : race.settlement().unpaidWinners()) (void)race.settlement().payWinner(w.name);
        (void)race.night().currentBook();
    } catch (const FileError&) {
    }
    race.closeFiles();
    return 0;
}
