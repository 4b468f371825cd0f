// Bets read into the ledger and the totals as every screen that takes bets
// reads it, with the odds computed from them; then everything that is figured
// from the ledger: the refund list of a scratch, the settlement of the race
// and each winner's payment.

#include "fuzzfolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stridemark;
    static const std::string roster = [] {
        std::string text;
        for (int b = 1; b <= MaxBettors; ++b) text += std::to_string(b) + ",\"B" + std::to_string(b) + "\"\r\n";
        return text;
    }();
    fuzz::ScratchRace scratch;
    Race& race = scratch.race;
    fuzz::writeInput("Bettors", reinterpret_cast<const std::uint8_t*>(roster.data()), roster.size());
    fuzz::removeFile("Horses");
    fuzz::removeFile("Betsbackup");
    fuzz::writeInput("Bets", data, size);
    try {
        race.openForBetting();
    } catch (const FileError&) {
        race.closeFiles();
        return 0;
    }
    if (race.state().betCount < 1 || race.state().betCount > MaxBets + 1) std::abort();

    const int win = 1 + static_cast<int>(size % PostCount);
    std::vector<HorseRow> card;
    for (int post = 1; post <= PostCount; ++post) card.push_back({std::to_string(post), "0", "1", "H"});
    try {
        (void)race.card().planScratch(card, win);
        const PayoffInput input{win, 1 + win % PostCount, 1 + (win + 1) % PostCount, "10"};
        race.settlement().settle(input);
        for (const WinnerLine& w : race.settlement().winners()) (void)race.settlement().payWinner(w.name);
    } catch (const FileError&) {
    }
    race.closeFiles();
    return 0;
}
