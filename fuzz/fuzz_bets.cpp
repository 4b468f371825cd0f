// Bets loaded into the ledger and the totals as every screen that takes bets
// loads it, with the odds computed from them; then everything that is figured
// from the ledger: the minus bets of a scratch, the refund list, and the
// settlement of the race with each winner's payment.

#include "core/datafiles.h"
#include "core/fileerror.h"
#include "core/money.h"
#include "core/roster.h"
#include "fuzzfolder.h"
#include "printing/refundlist.h"
#include "screens/payoffs/payoffcalculation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stridemark;
    fuzz::ScratchRace scratch;
    RaceState& race = scratch.race;
    FileChannels& files = scratch.files;
    for (int b = 1; b <= MaxBettors; ++b) race.bettorList(b) = {b, "B" + std::to_string(b)};
    race.bettorCount = MaxBettors + 1;
    fuzz::writeInput("Bets", data, size);
    fuzz::removeFile("Betsbackup");
    try {
        LoadBets(race, files);
    } catch (const FileError& e) {
        RecreateBetsFiles(race, files, e);
        files.closeAll();
        return 0;
    }
    files.closeAll();
    if (race.betCount < 1 || race.betCount > MaxBets + 1) std::abort();

    const int win = 1 + static_cast<int>(size % PostCount);
    const CurrencyFormat dollars = [](double v) { return formatMoney(v, DollarsGrouped); };
    (void)minusBetsFor(race, 0, win);
    (void)refundLines(race, win, dollars);

    std::vector<BetRecord> bets;
    for (int r = 1; r < race.betCount; ++r) bets.push_back(race.betLedger(r));
    const PayoffInput input{win, 1 + win % PostCount, 1 + (win + 1) % PostCount, "10"};
    try {
        const PayoffResult result = calculatePayoffs(input, race, bets);
        for (int b = 1; b <= MaxBettors; ++b) {
            const WinningStakesRow& row = result.winningStakes(b);
            if (!isWinningBettor(row)) continue;
            const WinnerPayment payment = payWinner(row, result.rates);
            (void)formatMoney(payment.amountToPay, DollarsGrouped);
        }
    } catch (const FileError&) {
    }
    return 0;
}
