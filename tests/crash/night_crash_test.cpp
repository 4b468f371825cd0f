// The night's transitions in the real program, killed with SIGKILL: Next
// Race, Clear/Refund All Bets (a race called off), PAY WINNER and Initialize
// Files run through the scenario runner on a night whose race 1 is recorded
// and race 2 is at the stage the operation starts from. The kill comes at a
// random moment once the operation has begun (its intent on disk, or its
// payment being written), or at a random moment of the run. The program is
// then started again on the folder, as the operator would, and the night is
// checked from its files:
//   - the start-up ends without an error, whatever the kill left;
//   - every race of the night is in the record once, numbered 1, 2, ...;
//   - every race's book adds up to the cent (bet = refunded + held + paid +
//     owed + raised) and can be read whole;
//   - nobody is paid twice in a race, and a new race starts with no bets,
//     no result and no payments (no refunded bet comes back).
//
//   night_crash_test RUNNER [RUNS] [SEED]

#include "core/money.h"
#include "desk/race.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace stridemark;

namespace {

std::string runner;
std::mt19937 rng;

int pick(int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

[[noreturn]] void fail(const std::string& why)
{
    std::cerr << "night_crash_test: " << why << '\n';
    std::exit(1);
}

void writeFile(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

std::unique_ptr<Race> open(const fs::path& dir)
{
    auto race = std::make_unique<Race>(dir.string() + "/", [](double v) { return formatMoney(v, DollarsGrouped); });
    race->readInit();
    race->recovery().recover();
    return race;
}

void turn(Race& race, const std::string& name, int post, int position, double amount)
{
    race.openForBetting();
    race.desk().startTurn(name);
    if (race.desk().placeBet(post, position, amount).outcome != PlacedBet::Outcome::Placed) fail("a bet was refused");
    race.desk().payTurn();
}

// Race 1 recorded with a winner still owed; race 2 bet on, its result
// official (and a winner paid when paid is set).
void prepare(const fs::path& dir, bool paid)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string horses, bettors;
    for (int p = 1; p <= PostCount; ++p)
        horses += "\"" + std::to_string(p) + "\",\"0\",\"" + std::to_string(p) + " \",\"HORSE " + std::to_string(p) +
                  "\"\r\n";
    bettors = "1,\"SMITH-JOHN\"\r\n2,\"JONES-MARY\"\r\n3,\"BROWN-ANN\"\r\n";
    for (const char* name : {"Horses", "Horsesbackup"}) writeFile(dir / name, horses);
    for (const char* name : {"Bettors", "Bettorsbackup"}) writeFile(dir / name, bettors);
    std::unique_ptr<Race> race = open(dir);
    race->writeInit();
    for (int r = 1; r <= 2; ++r) {
        turn(*race, "SMITH-JOHN", 3, Win, 10);
        turn(*race, "JONES-MARY", 4, Win, 10);
        turn(*race, "BROWN-ANN", 3, Place, 5);
        race->settlement().settle({3, 4, 5, "10"});
        if (r == 1 || paid) race->settlement().payWinner("SMITH-JOHN");
        if (r == 1) race->night().commitNextRace();
    }
}

struct Operation {
    const char* name;
    bool paid;          // race 2 has a winner paid before it starts
    const char* script; // the operator's clicks and answers
    bool newRace;       // a race begins when it is done (else race 2 stays)
};

const Operation operations[] = {
    {"next race", true, "answer OK\nclick cmdnextrace\n", true},
    {"clear all", false, "answer OK\nanswer OK\nanswer OK\nclick cmdclearbets\n", true},
    {"pay winner", true, "click cmdpay\npick lstwinners BROWN-ANN\nanswer OK\nclick cmdpay\nshow txtwinnername\n",
     false},
    {"initialize", true, "answer OK\nanswer OK\nanswer Cancel\nanswer OK\nanswer OK\nanswer OK\nclick cmdinit\n", true},
};

pid_t start(const fs::path& dir, const fs::path& script, const fs::path& out)
{
    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execl(runner.c_str(), runner.c_str(), "--data-dir", dir.c_str(), script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

off_t sizeOf(const fs::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_size : -1;
}

// Kills the program once the operation has begun (or at a random moment of
// the run); false when it ended before the kill.
bool killInside(pid_t pid, const fs::path& dir, const Operation& op, bool anyMoment)
{
    const off_t payments = sizeOf(dir / "Payments");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A random moment of the run: also while the program takes the folder's
    // lock, which a kill must never leave blocking the next start.
    const auto randomMoment = std::chrono::steady_clock::now() + std::chrono::milliseconds(pick(0, 200));
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        const bool begun = std::string(op.name) == "pay winner" ? sizeOf(dir / "Payments") != payments
                                                                : fs::exists(dir / "Transition");
        if ((anyMoment && std::chrono::steady_clock::now() >= randomMoment) || (!anyMoment && begun)) break;
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (!anyMoment) std::this_thread::sleep_for(std::chrono::microseconds(pick(0, 3000)));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return true;
}

void check(const fs::path& dir, const Operation& op, const std::string& where)
{
    const auto fault = [&](const std::string& why) { fail(where + ": " + why); };
    // The start after the kill, as the operator makes it.
    const fs::path empty = dir.parent_path() / "restart.scn";
    writeFile(empty, "screen\n");
    const fs::path out = dir.parent_path() / "restart.out";
    const pid_t pid = start(dir, empty, out);
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(out);
    const std::string transcript((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || transcript.find("ERROR") != std::string::npos)
        fault("the start after the kill failed:\n" + transcript);

    std::unique_ptr<Race> race = open(dir);
    const int number = race->gate().raceNumber();
    const std::vector<RecordedRace> record = race->night().recordedRaces();
    const bool initialized = std::string(op.name) == "initialize" && number == 1;
    if (initialized) {
        if (!record.empty()) fault("a night cleared still has its record");
    } else {
        const int newest = op.newRace ? 3 : 2;
        if (number != 2 && number != newest) fault("race " + std::to_string(number) + " in progress");
        if (static_cast<int>(record.size()) != number - 1)
            fault(std::to_string(record.size()) + " races in the record for race " + std::to_string(number));
    }
    std::vector<RaceBook> books;
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (record[i].race.number != static_cast<int>(i) + 1) fault("the record skips or repeats a race");
        books.push_back(record[i].book());
    }
    books.push_back(race->night().currentBook());
    for (const RaceBook& b : books) {
        if (!b.problem.empty()) fault("race " + std::to_string(b.race.number) + ": " + b.problem);
        if (!b.addsUp()) fault("race " + std::to_string(b.race.number) + " does not add up");
        std::set<int> paid;
        for (const Payment& p : b.payments)
            if (!paid.insert(p.bettor).second) fault(p.name + " paid twice in race " + std::to_string(b.race.number));
    }
    if (number == 3 || initialized) {
        const RaceBook& now = books.back();
        if (now.bet != 0 || !now.payments.empty() || fs::exists(dir / "Results"))
            fault("the new race did not start clean");
        if (race->recovery().lostBets()) fault("refunded bets are offered back");
    }
    if (fs::exists(dir / "Transition")) fault("the transition is still waiting after the start");
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) fail("usage: night_crash_test RUNNER [RUNS] [SEED]");
    runner = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 12;
    rng.seed(argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 20261215u);
    const fs::path work = fs::temp_directory_path() / ("stridemark-night-crash-" + std::to_string(getpid()));
    int kills = 0;
    if (runs == 0) { // each operation once, to its end, with its transcript: for checking the scripts
        for (const Operation& op : operations) {
            const fs::path dir = work / "data";
            prepare(dir, op.paid);
            writeFile(work / "op.scn", op.script);
            int status = 0;
            waitpid(start(dir, work / "op.scn", work / "op.out"), &status, 0);
            std::ifstream in(work / "op.out");
            const std::string transcript((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::cout << "== " << op.name << " exit " << WEXITSTATUS(status) << '\n' << transcript;
            check(dir, op, std::string(op.name) + ", to its end");
        }
        fs::remove_all(work);
        return 0;
    }
    for (const Operation& op : operations) {
        for (int run = 0; run < runs; ++run) {
            const fs::path dir = work / "data";
            prepare(dir, op.paid);
            const fs::path script = work / "op.scn";
            writeFile(script, op.script);
            const bool anyMoment = run % 3 == 2;
            const pid_t pid = start(dir, script, work / "op.out");
            if (killInside(pid, dir, op, anyMoment)) ++kills;
            check(dir, op, std::string(op.name) + ", run " + std::to_string(run));
        }
    }
    fs::remove_all(work);
    std::cout << "night_crash_test: " << kills << " kills inside " << runs * 4
              << " runs of Next Race, Clear/Refund All, PAY WINNER and Initialize Files; every night whole\n";
    return 0;
}
