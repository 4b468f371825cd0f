// The settlement: the payoffs, the winning bettors and paying them.

#include "race.h"

#include "readers.h"

namespace stridemark {

const PayoffResult& Race::settle(const PayoffInput& input)
{
    FileRead<BetRecord> read = readLedger(file("Bets"));
    if (read.missing) throw FileError(read.failure->code, read.failure->description, FileOp::BetsMissing);
    if (read.failure) {
        read.failure->op = FileOp::BetsOpen;
        throw *read.failure;
    }
    payoff_ = during(FileOp::BetsOpen, [&] { return calculatePayoffs(input, state_, read.records); });
    settled_ = true;
    notify(&RaceListener::resultsChanged);
    return payoff_;
}

void Race::resetResults()
{
    payoff_ = PayoffResult{};
    settled_ = false;
    notify(&RaceListener::resultsChanged);
}

std::vector<WinnerLine> Race::winners() const
{
    std::vector<WinnerLine> lines;
    for (const WinningStakesRow& row : payoff_.winningStakes) {
        if (!isWinningBettor(row)) continue;
        std::string name;
        for (const BettorRow& b : state_.bettorList)
            if (b.number == static_cast<int>(row.bettor)) name = b.name;
        lines.push_back({name, bettorPayoff(row, payoff_.rates)});
    }
    return lines;
}

std::optional<WinnerPayment> Race::payWinner(const std::string& name)
{
    const int row = name.empty() ? 0 : findBettor(name);
    if (row == 0) return std::nullopt;
    const WinnerPayment pay = stridemark::payWinner(payoff_.winningStakes(state_.bettorList(row).number), payoff_.rates);
    payoff_.paidTotal += pay.amountToPay;
    notify(&RaceListener::resultsChanged);
    return pay;
}

} // namespace stridemark
