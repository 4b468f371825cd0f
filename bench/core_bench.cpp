// Speed of the race's own work: loading a full Bets file, the odds, the
// settlement of a full race, and the night's books worked out from the
// files of every race. Run: build/bench/core_bench

#include "core/datafiles.h"
#include "core/money.h"
#include "race/ledger.h"
#include "race/race.h"
#include "race/readers.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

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

// A night of races recorded whole, each with a full Bets file (1000 records,
// 200 bettors), its result and one winner paid; the race in progress full too.
Race& fullNight(int races)
{
    static std::map<int, std::unique_ptr<Race>> nights;
    std::unique_ptr<Race>& night = nights[races];
    if (night) return *night;
    const auto dir = std::filesystem::temp_directory_path() / ("stridemark-bench-night-" + std::to_string(races));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::ofstream horses(dir / "Horses", std::ios::binary), bettors(dir / "Bettors", std::ios::binary);
        for (int p = 1; p <= PostCount; ++p)
            horses << '"' << p << "\",\"0\",\"" << p << " \",\"HORSE " << p << "\"\r\n";
        for (int b = 1; b <= MaxBettors; ++b) bettors << b << ",\"BETTOR-" << b << "\"\r\n";
    }
    night = std::make_unique<Race>(dir.string() + "/", [](double v) { return formatMoney(v, DollarsGrouped); });
    night->setDataDir(dir.string() + "/");
    night->recovery().recover();
    for (int r = 0; r <= races; ++r) {
        night->ledger().emptyBetFiles();
        std::filesystem::copy_file(fullRaceFolder() + "Bets", dir / "Bets",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(fullRaceFolder() + "Bets", dir / "Betsbackup",
                                   std::filesystem::copy_options::overwrite_existing);
        night->openForBetting();
        night->settlement().settle({1, 2, 3, "10"});
        night->settlement().payWinner(night->settlement().winners().at(0).name);
        if (r < races) night->night().commitNextRace();
    }
    return *night;
}

// The night report of a night of state.range(0) recorded races: every race's
// book worked out again from its own files.
void BM_NightReport(benchmark::State& state)
{
    Race& night = fullNight(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(night.night().nightReport());
}
BENCHMARK(BM_NightReport)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

// What the pay screen reads when it opens: the races with winners still owed.
void BM_RacesOwingWinners(benchmark::State& state)
{
    Race& night = fullNight(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(night.settlement().racesOwingWinners());
}
BENCHMARK(BM_RacesOwingWinners)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

// Paying one winner of a full race: the Paying note written, Payments and
// Paymentsbackup appended, the note removed, each synced.
void BM_PayWinner(benchmark::State& state)
{
    Race& night = fullNight(0);
    std::vector<WinnerLine> winners;
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == winners.size()) {
            state.PauseTiming();
            for (const char* name : {"Payments", "Paymentsbackup"})
                std::filesystem::remove(night.state().dataDir + name);
            night.settlement().settle({1, 2, 3, "10"});
            winners = night.settlement().winners();
            next = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(night.settlement().payWinner(winners[next++].name));
    }
}
BENCHMARK(BM_PayWinner)->Unit(benchmark::kMicrosecond);

// The phase asked before every bet: the Night file read.
void BM_RefusalToPlaceABet(benchmark::State& state)
{
    Race& night = fullNight(1);
    for (auto _ : state) benchmark::DoNotOptimize(night.night().refusal(NightRecord::Act::PlaceBet));
}
BENCHMARK(BM_RefusalToPlaceABet)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
