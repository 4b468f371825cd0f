// Speed of the race's own work: loading a full Bets file, the odds, the
// settlement of a full race, and the night's books worked out from the
// files of every race. Run: build/bench/core_bench

#include "core/datafiles.h"
#include "core/money.h"
#include "stores/files/betfiles.h"
#include "desk/race.h"
#include "stores/files/listfiles.h"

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
        night->store().clearBetsOfRace(NightStore::BetsEnd::NextRace);
        night->ledger().clearInMemory();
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
    for (auto _ : state) benchmark::DoNotOptimize(night.gate().refusal(PhaseGate::Act::PlaceBet));
}
BENCHMARK(BM_RefusalToPlaceABet)->Unit(benchmark::kMicrosecond);

// A night's receipts: 500 turns a race for each race of the night (the
// recorded ones and the one in progress), the bettors in turn. The receipt
// number of a bettor's first receipt in each race.
std::map<std::pair<int, std::string>, int>& receiptsOfNight(Race& night)
{
    static std::map<std::pair<int, std::string>, int> first;
    if (!first.empty()) return first;
    std::vector<RaceIdentity> races;
    for (const RecordedRace& r : night.night().recordedRaces()) races.push_back(r.race);
    races.push_back(night.gate().inProgress().race);
    std::string text = receiptBookHead(424242);
    int number = 0;
    for (const RaceIdentity& race : races)
        for (int turn = 0; turn < 500; ++turn) {
            const std::string name = "BETTOR-" + std::to_string(1 + turn % MaxBettors);
            KeptReceipt r{++number,
                          race,
                          1 + turn % MaxBettors,
                          name,
                          "2026-12-15 20:00",
                          "Race Night",
                          5,
                          5,
                          {"3  -HORSE 3        $02.50 TO WIN", "4  -HORSE 4        $02.50 TO PLACE"}};
            text += receiptRecord(r);
            first.emplace(std::make_pair(race.number, name), number);
        }
    std::ofstream(night.state().dataDir + ReceiptBookFile, std::ios::binary) << text;
    return first;
}

std::string serialOf(Race& night, int race, const std::string& name)
{
    return serialText({424242, race, receiptsOfNight(night).at({race, name})});
}

// From the scan's Enter to the amount shown, on a night of 12 recorded races
// and a 13th in progress, 1000 bets each: a winner of the race in progress
// (0) or of race 1, paid late (1).
void BM_ScanReceipt(benchmark::State& state)
{
    Race& night = fullNight(12);
    const bool late = state.range(0) == 1;
    const std::string name = late ? night.night().recordedRaces().at(0).book().owedWinners.at(0).name
                                  : night.settlement().unpaidWinners().at(0).name;
    const std::string serial = serialOf(night, late ? 1 : night.gate().raceNumber(), name);
    for (auto _ : state) {
        const ScannedReceipt scanned = night.receipts().scan(serial);
        if (scanned.outcome != ScannedReceipt::Outcome::Due) state.SkipWithError(scanned.text.c_str());
        benchmark::DoNotOptimize(scanned);
    }
}
BENCHMARK(BM_ScanReceipt)->Arg(0)->Arg(1)->ArgName("late")->Unit(benchmark::kMillisecond);

// From the scan's Enter to paid: the receipt scanned, then paid (read again
// first), each time another winner; the payments taken away when all are paid.
void BM_ScanAndPay(benchmark::State& state)
{
    Race& night = fullNight(12);
    const bool late = state.range(0) == 1;
    const RecordedRace race1 = night.night().recordedRaces().at(0);
    const int race = late ? 1 : night.gate().raceNumber();
    const std::string folder = late ? race1.folder : night.state().dataDir;
    std::vector<std::string> serials;
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == serials.size()) {
            state.PauseTiming();
            for (const char* name : {"Payments", "Paymentsbackup"}) std::filesystem::remove(folder + name);
            serials.clear();
            if (late) {
                for (const OwedWinner& w : race1.book().owedWinners) serials.push_back(serialOf(night, race, w.name));
            } else {
                night.settlement().settle({1, 2, 3, "10"});
                for (const WinnerLine& w : night.settlement().winners())
                    serials.push_back(serialOf(night, race, w.name));
            }
            next = 0;
            state.ResumeTiming();
        }
        const ScannedReceipt scanned = night.receipts().scan(serials[next++]);
        const WinnerPaid paid = night.receipts().pay(scanned);
        if (!paid.payment) state.SkipWithError(paid.refusal.c_str());
    }
}
BENCHMARK(BM_ScanAndPay)->Arg(0)->Arg(1)->ArgName("late")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
