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
#include "stores/server/pgnightstore.h"
#include "night/bets.h"
#include "desk/race.h"
#include "printing/receiptserial.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>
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
        std::unique_ptr<NightStore> store;
        if (onServer) {
            emptyNight();
            store = std::make_unique<PgNightStore>(server(), "bench");
        }
        race = std::make_unique<Race>(
            folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); }, std::move(store));
        race->setDataDir(folder.path());
        race->recovery().recover();
        race->ledger().checkBetsAtStart();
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
    PgNightStore desk(server(), "bench");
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
    PgNightStore selling(server(), "a");
    selling.writeRaceInProgress({{1, "bench"}, Phase::Betting}, std::nullopt);
    PgNightStore watching(server(), "b");
    RaceState odds;
    for (auto _ : state) {
        selling.appendBets({1, "bench"}, {{1, 1, 1, 2}});
        if (!watching.waitForChange(std::chrono::seconds(2))) state.SkipWithError("the second desk was not told");
        fillLedger(odds, watching.readBets().records);
        benchmark::DoNotOptimize(odds.horseTotals(1).odds);
    }
}
BENCHMARK(BM_OddsSeenOnASecondDesk)->Iterations(Bets)->Unit(benchmark::kMicrosecond);

// A shared night of 12 recorded races and a 13th official, 1000 bets each
// by 50 bettors, built through the desk's operations once; the receipt of a
// winner of race 1 (late) and of race 13 kept on the server.
struct SharedNightOf12 {
    TempFolder folder;
    std::unique_ptr<Race> race;
    std::string lateSerial, nowSerial;

    SharedNightOf12()
    {
        emptyNight();
        folder.write("Horses", card());
        folder.write("Horsesbackup", card());
        std::string roster;
        for (int b = 1; b <= 50; ++b) roster += std::to_string(b) + ",\"BETTOR-" + std::to_string(b) + "\"\r\n";
        folder.write("Bettors", roster);
        folder.write("Bettorsbackup", roster);
        race = std::make_unique<Race>(
            folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); },
            std::make_unique<PgNightStore>(server(), "bench"));
        race->setDataDir(folder.path());
        race->recovery().recover();
        race->ledger().checkBetsAtStart();
        std::vector<BetRecord> bets;
        for (int i = 0; i < MaxBets; ++i) bets.push_back({1 + i % 50, 1 + i % 21, 1 + i % 3, 2});
        const int night = race->store().receiptNight();
        for (int number = 1; number <= 13; ++number) {
            race->openForBetting();
            const RaceIdentity now = race->gate().inProgress().race;
            race->store().appendBets(now, bets);
            // BETTOR-1 backs post 1 to win in every race: a winner of each.
            race->store().keepReceipt({number, now, 1, "BETTOR-1", "2026-12-15 20:00", "Race Night", 2, 2, {"1 WIN"}});
            (number == 1 ? lateSerial : nowSerial) = serialText({night, now.number, number});
            race->gate().closeBetting();
            race->openForBetting();
            race->settlement().settle({1, 2, 3, "10"}, race->shownRace());
            if (number < 13) race->night().commitNextRace();
        }
    }
};

// From the scan's Enter to the amount shown on the shared night: a winner of
// the race in progress (0) or of race 1, paid late (1).
void BM_ScanOnServer(benchmark::State& state)
{
    if (!server()) {
        state.SkipWithError("no server: run bench/shared.sh");
        return;
    }
    static SharedNightOf12* night = new SharedNightOf12;
    const std::string& serial = state.range(0) == 1 ? night->lateSerial : night->nowSerial;
    for (auto _ : state) {
        const ScannedReceipt scanned = night->race->receipts().scan(serial);
        if (scanned.outcome != ScannedReceipt::Outcome::Due) state.SkipWithError(scanned.text.c_str());
        benchmark::DoNotOptimize(scanned);
    }
}
BENCHMARK(BM_ScanOnServer)->Arg(0)->Arg(1)->ArgName("late")->Unit(benchmark::kMillisecond);

// The scans of each table a statement made, as the server counts them
// (sequential and index scans), read with the organiser's login.
std::map<std::string, long long> tableScans()
{
    std::map<std::string, long long> scans;
    PGconn* conn = PQconnectdb(std::getenv("STRIDEMARK_TEST_SERVER_OWNER"));
    if (PQstatus(conn) == CONNECTION_OK) {
        // The counts of this session's own statements reach the view when it commits them.
        PGresult* r = PQexec(conn, "SELECT pg_stat_clear_snapshot(); SELECT relname, "
                                   "coalesce(seq_scan, 0) + coalesce(idx_scan, 0) FROM pg_stat_user_tables");
        for (int i = 0; i < PQntuples(r); ++i) scans[PQgetvalue(r, i, 0)] = std::stoll(PQgetvalue(r, i, 1));
        PQclear(r);
    }
    PQfinish(conn);
    return scans;
}

// A desk's start on the night of 12 recorded races and a 13th official:
// the race's recovery and the betting screen's first read, from a new
// connection; the counters are the scans of each table one start made.
// The tables a desk's start reads (recover(), as the program does when it
// starts), and then those the betting screen reads when it opens: each
// counter is how many times a table was scanned. Each desk's counts are
// complete once its session ends (the desk goes at the end of the loop).
void startOnServer(benchmark::State& state, bool openBetting)
{
    if (!server()) {
        state.SkipWithError("no server: run bench/shared.sh");
        return;
    }
    static SharedNightOf12* night = new SharedNightOf12;
    std::map<std::string, long long> before, after;
    for (auto _ : state) {
        state.PauseTiming();
        TempFolder folder;
        Race desk(
            folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); },
            std::make_unique<PgNightStore>(server(), "start"));
        desk.setDataDir(folder.path());
        if (openBetting) {
            desk.recovery().recover();
            // A desk's session sends its counts at the end of a statement a
            // second after it last did: one more read of its own sends the
            // start's before the betting screen's are counted.
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            benchmark::DoNotOptimize(desk.store().nightIdentity());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        before = tableScans();
        state.ResumeTiming();
        if (openBetting) {
            desk.openForBetting();
        } else {
            benchmark::DoNotOptimize(desk.recovery().recover());
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    after = tableScans();
    for (const auto& [table, scans] : after)
        if (scans - before[table] > 0) state.counters[table] = static_cast<double>(scans - before[table]);
    (void)night;
}

void BM_StartOnServer(benchmark::State& state)
{
    startOnServer(state, false);
}
BENCHMARK(BM_StartOnServer)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenBettingAfterStartOnServer(benchmark::State& state)
{
    startOnServer(state, true);
}
BENCHMARK(BM_OpenBettingAfterStartOnServer)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace stridemark

BENCHMARK_MAIN();
