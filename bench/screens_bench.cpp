// The operator's handlers in a full race (21 horses, 200 bettors, 1000 bet
// records): opening the betting screen, picking a bettor, placing a bet (disk
// sync included), opening the race summary and calculating the payoffs.
// Run: build/bench/screens_bench (CPU is the program's own time; Time is wall
// time, which for a bet includes waiting for the disk).

#include "scenario/scenariorunner.h"
#include "screens/board/frmboard.h"
#include "screens/controls.h"
#include "screens/mainwindow.h"

#include <QApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace stridemark;

namespace {

std::string raceFolder(int records = 998)
{
    const auto dir = std::filesystem::temp_directory_path() / "stridemark-screens-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = dir.string() + "/";
    std::ofstream(dir / "Init", std::ios::binary) << "\"Bench\",\"" << path << "\"\r\n";
    std::ofstream horses(dir / "Horses", std::ios::binary);
    for (int p = 1; p <= 21; ++p) horses << '"' << p << "\",\"" << (p % 5 == 0 ? 1 : 0) << "\",\"" << p << "\",\"HORSE " << p << "\"\r\n";
    std::ofstream bettors(dir / "Bettors", std::ios::binary);
    for (int b = 1; b <= 200; ++b) bettors << b << ",\"BETTOR-" << b << "\"\r\n";
    std::ofstream bets(dir / "Bets", std::ios::binary);
    for (int i = 0; i < records; ++i) bets << (1 + i % 200) << ',' << (1 + i % 21) << ',' << (1 + i % 3) << ",2\r\n";
    return path;
}

// What the event loop does between two clicks of the operator: posted
// events delivered and closed screens deleted. Without it they pile up and
// every later step pays for scanning them.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void run(ScenarioRunner& runner, const char* line)
{
    if (runner.runLine(QString::fromLatin1(line))) return;
    std::fprintf(stderr, "%s: %s\n", line, qPrintable(runner.transcript().failure()));
    std::abort();
}

// Back on the betting screen with the Bets file at its first size: the race
// is kept short of full, so every iteration places a bet.
void restartBets(ScenarioRunner& runner, std::uintmax_t betsSize)
{
    run(runner, "click Command1");
    std::filesystem::resize_file(runner.session().race.file("Bets"), betsSize);
    std::filesystem::resize_file(runner.session().race.file("Betsbackup"), betsSize);
    run(runner, "click cmdbet");
}

void BM_OpenBettingScreen(benchmark::State& state)
{
    ScenarioRunner runner(QString::fromStdString(raceFolder()), {});
    for (auto _ : state) {
        run(runner, "click cmdbet");
        state.PauseTiming();
        run(runner, "click Command1");
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenBettingScreen)->Unit(benchmark::kMillisecond);

// Opening a screen from the menu and going back: the race card, the roster
// and the results screen.
void BM_OpenFromMenu(benchmark::State& state, const char* open, const char* back)
{
    ScenarioRunner runner(QString::fromStdString(raceFolder()), {});
    for (auto _ : state) {
        run(runner, open);
        state.PauseTiming();
        run(runner, back);
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_OpenFromMenu, RaceCard, "click cmdenterhorses", "click cmdmainmenu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenFromMenu, Roster, "click cmdenterbettors", "click cmdreturn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenFromMenu, PayWinners, "click cmdpay", "click cmdreturn")->Unit(benchmark::kMillisecond);

void BM_PickBettor(benchmark::State& state)
{
    ScenarioRunner runner(QString::fromStdString(raceFolder()), {});
    run(runner, "click cmdbet");
    for (auto _ : state) {
        run(runner, "pick cbobettor BETTOR-7");
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PickBettor)->Unit(benchmark::kMillisecond);

// Arg 1: with the room's board open, its redraw (run once the click has
// returned) counted in.
void BM_PlaceBet(benchmark::State& state)
{
    const bool withBoard = state.range(0) == 1;
    const std::string folder = raceFolder();
    const auto betsSize = std::filesystem::file_size(folder + "Bets");
    ScenarioRunner runner(QString::fromStdString(folder), {});
    if (withBoard) run(runner, "click cmdroomboard");
    run(runner, "click cmdbet");
    run(runner, "pick cbobettor BETTOR-7");
    for (auto _ : state) {
        state.PauseTiming();
        if (runner.session().race.state().betCount > MaxBets) {
            run(runner, "answer OK");
            run(runner, "answer Cancel");
            run(runner, "click cmdpay");
            restartBets(runner, betsSize);
            run(runner, "pick cbobettor BETTOR-7");
        }
        run(runner, "click cmdhorse3");
        run(runner, "click cmdwin");
        run(runner, "click cmd100");
        settle();
        state.ResumeTiming();
        run(runner, "click cmddone");
        if (withBoard) QCoreApplication::sendPostedEvents(runner.window().board(), QEvent::MetaCall);
    }
}
BENCHMARK(BM_PlaceBet)->Arg(0)->Arg(1)->ArgName("board")->Unit(benchmark::kMillisecond);

// One redraw of the board on a full race after a bet changed the money:
// the texts, colours and bars set, and the whole board painted.
void BM_BoardRedraw(benchmark::State& state)
{
    ScenarioRunner runner(QString::fromStdString(raceFolder(700)), {});
    run(runner, "click cmdroomboard");
    FrmBoard* board = runner.window().board();
    board->resize(1920, 1080);
    run(runner, "click cmdbet");
    run(runner, "pick cbobettor BETTOR-7");
    int post = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string horse = "click cmdhorse" + std::to_string(1 + post++ % 21);
        run(runner, horse.c_str());
        run(runner, "click cmdwin");
        run(runner, "click cmd100");
        run(runner, "click cmddone");
        if (runner.session().race.state().betCount > MaxBets) state.SkipWithError("the race is full");
        settle();
        state.ResumeTiming();
        board->redraw();
        board->repaint();
    }
}
BENCHMARK(BM_BoardRedraw)->Unit(benchmark::kMillisecond)->Iterations(200);

// A turn from its first bet to its payment: the first bet also starts the
// turn on disk, the payment ends it. Arg 0 times the first PLACE, arg 1 PAY.
void BM_TurnOnDisk(benchmark::State& state)
{
    const bool timePay = state.range(0) == 1;
    const std::string folder = raceFolder();
    const auto betsSize = std::filesystem::file_size(folder + "Bets");
    ScenarioRunner runner(QString::fromStdString(folder), {});
    run(runner, "click cmdbet");
    for (auto _ : state) {
        state.PauseTiming();
        if (runner.session().race.state().betCount > MaxBets) restartBets(runner, betsSize);
        run(runner, "pick cbobettor BETTOR-7");
        run(runner, "click cmdhorse3");
        run(runner, "click cmdwin");
        run(runner, "click cmd100");
        settle();
        if (!timePay) state.ResumeTiming();
        run(runner, "click cmddone");
        if (!timePay) state.PauseTiming();
        run(runner, "answer OK");
        run(runner, "answer Cancel");
        settle();
        if (timePay) state.ResumeTiming();
        run(runner, "click cmdpay");
        if (timePay) state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TurnOnDisk)->Arg(0)->Arg(1)->ArgName("pay")->Unit(benchmark::kMillisecond);

void BM_OpenSummary(benchmark::State& state)
{
    ScenarioRunner runner(QString::fromStdString(raceFolder()), {});
    run(runner, "click cmdbet");
    for (auto _ : state) {
        run(runner, "click cmdsummary");
        state.PauseTiming();
        run(runner, "click cmdreturn");
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSummary)->Unit(benchmark::kMillisecond);

void BM_CalculatePayoffs(benchmark::State& state)
{
    ScenarioRunner runner(QString::fromStdString(raceFolder()), {});
    for (auto _ : state) {
        state.PauseTiming();
        run(runner, "click cmdpay");
        run(runner, "pick lstwinners #2");
        run(runner, "click cmdwinner");
        run(runner, "pick lstwinners #4");
        run(runner, "click cmdplace");
        run(runner, "pick lstwinners #6");
        run(runner, "click cmdshow");
        run(runner, "answer Cancel");
        settle();
        state.ResumeTiming();
        run(runner, "click cmdpayoff");
        state.PauseTiming();
        run(runner, "click cmdreturn");
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CalculatePayoffs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    stridemark::useProgramStyle();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
