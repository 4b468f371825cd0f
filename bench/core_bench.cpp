// Speed of the race's own work: loading a full Bets file, the odds, and the
// settlement of a full race. Run: build/bench/core_bench

#include "core/datafiles.h"
#include "core/money.h"
#include "race/ledger.h"
#include "race/readers.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace stridemark;

namespace {

std::string fullRaceFolder()
{
    static const std::string folder = [] {
        const auto dir = std::filesystem::temp_directory_path() / "stridemark-bench";
        std::filesystem::create_directories(dir);
        std::ofstream bets(dir / "Bets", std::ios::binary);
        for (int i = 0; i < MaxBets; ++i)
            bets << (1 + i % 200) << ',' << (1 + i % 21) << ',' << (1 + i % 3) << ',' << (i % 7 ? "2.5" : "-.25")
                 << "\r\n";
        return dir.string() + "/";
    }();
    return folder;
}

RaceState fullRace()
{
    RaceState race;
    race.dataDir = fullRaceFolder();
    for (int h = 1; h <= PostCount; ++h) race.horseTable(h).pool = std::to_string(h % 4 == 0 ? 1 + h % 3 : 0);
    return race;
}

// Reading the 1000 records of Bets into the ledger, totals and odds.
void BM_ReadLedger1000(benchmark::State& state)
{
    RaceState race = fullRace();
    for (auto _ : state) {
        fillLedger(race, readLedger(race.dataDir + "Bets").records);
        benchmark::DoNotOptimize(race.betCount);
    }
}
BENCHMARK(BM_ReadLedger1000)->Unit(benchmark::kMicrosecond);

void BM_ComputeOdds(benchmark::State& state)
{
    RaceState race = fullRace();
    fillLedger(race, readLedger(race.dataDir + "Bets").records);
    for (auto _ : state) {
        ComputeOdds(race);
        benchmark::DoNotOptimize(race.horseTotals(1).odds);
    }
}
BENCHMARK(BM_ComputeOdds)->Unit(benchmark::kMicrosecond);

void BM_AppendSyncedBetRecord(benchmark::State& state)
{
    RaceState race = fullRace();
    race.dataDir = std::filesystem::temp_directory_path().string() + "/stridemark-bench-append/";
    std::filesystem::create_directories(race.dataDir);
    FileChannels files;
    files.openAppend(BetsChannel, race.dataDir + "Bets");
    files.openAppend(BackupChannel, race.dataDir + "Betsbackup");
    for (auto _ : state) writeBetRecords(files, {{1, 2, 1, 2.5}});
    files.closeAll();
    std::filesystem::remove_all(race.dataDir);
}
BENCHMARK(BM_AppendSyncedBetRecord)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
