// Turn as found at start-up: a bettor whose new bets were not paid for. What
// it offers is only ever that bettor's bets, placed after the count it gives,
// so Cancel can never refund money that was collected.

#include "fuzzfolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stridemark;
    fuzz::ScratchRace scratch;
    Race& race = scratch.race;
    fuzz::writeRace();
    fuzz::writeInput("Turn", data, size);
    fuzz::removeFile("Turn.damaged");
    try {
        const std::optional<UnpaidTurn> turn = race.desk().unpaidTurn();
        if (turn) {
            double total = 0;
            for (const BetRecord& bet : turn->bets) {
                if (bet.bettor != turn->bettor || bet.amount <= 0) std::abort();
                total += bet.amount;
            }
            // Only the last turn of the race (bettor 2's two bets) can be unpaid.
            if (turn->bettor != 2 || turn->bets.empty() || total > 7.0 + 1e-9) std::abort();
            race.desk().clearUnpaidTurn();
        }
    } catch (const FileError&) {
    }
    race.closeFiles();
    return 0;
}
