// Payments as found at start-up and by PAY WINNER: whose race each record is,
// where the damage starts, the backup caught up only from a whole file, and
// nobody paid twice whatever the file holds.

#include "fuzzfolder.h"

#include "stores/files/settlementfiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stridemark;
    fuzz::ScratchRace scratch;
    Race& race = scratch.race;
    fuzz::writeRace();
    fuzz::writeInput("Payments", data, size);
    const PaymentsRead read = readPaymentsFile(fuzz::scratchFolder() + "Payments");
    if (read.damagedRecord < 0 || static_cast<std::size_t>(read.damagedRecord) > read.payments.size() + 1) std::abort();
    try {
        (void)race.recovery().recover();
        race.openForBetting();
        if (race.gate().refusal(PhaseGate::Act::PayWinner).empty()) {
            std::set<std::string> paid;
            for (const WinnerLine& w : race.settlement().unpaidWinners())
                if (race.settlement().payWinner(w.name).payment && !paid.insert(w.name).second) std::abort();
            for (const WinnerLine& w : race.settlement().unpaidWinners())
                if (race.settlement().payWinner(w.name).payment) std::abort(); // paid once
        }
        (void)race.night().currentBook();
    } catch (const FileError&) {
    }
    race.closeFiles();
    return 0;
}
