// Receipts as found at start-up and at every payment: the number of the last
// receipt, trusted only when it is one a receipt can carry.

#include "fuzzfolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stridemark;
    fuzz::ScratchRace scratch;
    Race& race = scratch.race;
    fuzz::writeInput("Receipts", data, size);
    fuzz::removeFile("Receipts.damaged");
    const int next = race.store().numberReceipt().number;
    if (next < 1 || next > MaxReceiptNumber + 1) std::abort();
    (void)race.recovery().takeNotices();
    return 0;
}
