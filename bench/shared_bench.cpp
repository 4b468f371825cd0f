// Several desks on one shared night, beside the single desk, in one run:
//  - PLACE at the betting desk (the refusal check, the bet kept, the totals
//    and the odds) on the data folder's files and on the hall's server, where
//    the bet is one statement committed and synced by the server;
//  - a bet's round trip to the server alone;
//  - a bet at one desk until a second desk, told by the server, has read the
//    ledger again and computed its odds.
// The server's address comes from STRIDEMARK_TEST_SERVER: run it through
// bench/shared.sh, which starts a server of its own on loopback.

#include "../tests/core/tempfolder.h"
#include "../tests/server/emptyserver.h"

#include "core/money.h"
#include "race/ledger.h"
#include "stores/server/pgmoneystore.h"
#include "race/race.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace stridemark {
namespace {

const char* server()
{
    return std::getenv("STRIDEMARK_TEST_SERVER");
}

void emptyNight()
{
    emptyServer();
}

std::string card()
{
    std::string text;
    for (int p = 1; p <= PostCount; ++p)
        text += "\"" + std::to_string(p) + "\",\"0\",\"" + std::to_string(p) + " \",\"HORSE " + std::to_string(p) +
                "\"\r\n";
    return text;
}

// A race open for betting with a card and one bettor whose turn has begun,
// its money on the files or on the server.
struct Desk {
    TempFolder folder;
    std::unique_ptr<Race> race;

    explicit Desk(bool onServer)
    {
        folder.write("Horses", card());
        folder.write("Horsesbackup", card());
        folder.write("Bettors", "1,\"SMITH-JOHN\"\r\n");
        folder.write("Bettorsbackup", "1,\"SMITH-JOHN\"\r\n");
        std::unique_ptr<MoneyStore> store;
        if (onServer) {
            emptyNight();
            store = std::make_unique<PgMoneyStore>(server(), "bench");
        }
        race = std::make_unique<Race>(
            folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); }, std::move(store));
        race->setDataDir(folder.path());
        race->recovery().recover();
        race->ledger().openBackupChannel();
        race->openForBetting();
        race->desk().startTurn("SMITH-JOHN");
    }
};

// Fewer bets than a race holds (1000), so every PLACE is taken.
constexpr int Bets = 800;

void placeBets(benchmark::State& state, bool onServer)
{
    if (onServer && !server()) {
        state.SkipWithError("no server: run bench/shared.sh");
        return;
    }
    Desk desk(onServer);
    int n = 0;
    for (auto _ : state) {
        const PlacedBet placed = desk.race->desk().placeBet(1 + n % 21, 1 + n % 3, 2);
        if (placed.outcome != PlacedBet::Outcome::Placed) state.SkipWithError("a bet was not placed");
        ++n;
    }
}

void BM_PlaceOnFiles(benchmark::State& state)
{
    placeBets(state, false);
}
BENCHMARK(BM_PlaceOnFiles)->Iterations(Bets)->Unit(benchmark::kMicrosecond);

void BM_PlaceOnServer(benchmark::State& state)
{
    placeBets(state, true);
}
BENCHMARK(BM_PlaceOnServer)->Iterations(Bets)->Unit(benchmark::kMicrosecond);

void BM_BetRoundTripToServer(benchmark::State& state)
{
    if (!server()) {
        state.SkipWithError("no server: run bench/shared.sh");
        return;
    }
    emptyNight();
    PgMoneyStore desk(server(), "bench");
    desk.writeRaceInProgress({{1, "bench"}, Phase::Betting}, std::nullopt);
    for (auto _ : state) desk.appendBets({1, "bench"}, {{1, 1, 1, 2}});
}
// A race holds MaxBets records.
BENCHMARK(BM_BetRoundTripToServer)->Iterations(MaxBets)->Unit(benchmark::kMicrosecond);

// From the bet's statement sent at desk A until desk B has its odds.
void BM_OddsSeenOnASecondDesk(benchmark::State& state)
{
    if (!server()) {
        state.SkipWithError("no server: run bench/shared.sh");
        return;
    }
    emptyNight();
    PgMoneyStore selling(server(), "a");
    selling.writeRaceInProgress({{1, "bench"}, Phase::Betting}, std::nullopt);
    PgMoneyStore watching(server(), "b");
    RaceState odds;
    for (auto _ : state) {
        selling.appendBets({1, "bench"}, {{1, 1, 1, 2}});
        if (!watching.waitForChange(std::chrono::seconds(2))) state.SkipWithError("the second desk was not told");
        fillLedger(odds, watching.readBets().records);
        benchmark::DoNotOptimize(odds.horseTotals(1).odds);
    }
}
BENCHMARK(BM_OddsSeenOnASecondDesk)->Iterations(Bets)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace stridemark

BENCHMARK_MAIN();
