// Crash safety: the real program (through the scenario runner) takes bets,
// clears prior bets and scratches horses, and is killed with SIGKILL at
// random moments: right after a PLACE click returned, inside a BOARD bet,
// inside a scratch's refunds, between the Bets and Betsbackup writes of a
// cleared bet, just before PAY. After every kill the files are checked and
// the program is started again on the same folder:
//   - every record of an operation the screen had finished is in Bets and in
//     Betsbackup, in order, and nothing else is there but records of the
//     operation that was cut off;
//   - Betsbackup is Bets, or Bets short of the records being written;
//   - a turn left unpaid is offered at the restart with exactly its bets on
//     file after the turn's start, and its money; otherwise the betting
//     screen opens with no message.
// Some kills are followed by a simulated power cut that leaves half a record at
// the end of Bets: the next start cuts it off, keeps it in Bets.torn, says so
// once and still opens the screen.
//
//   crash_test RUNNER [KILLS] [SEED]

#include "core/datafiles.h"
#include "core/recordform.h"
#include "night/roster.h"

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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace stridemark;

namespace {

constexpr int Bettors = 12;
constexpr int LedgerLimit = 800; // a new race night before the ledger fills
constexpr std::size_t RaceRecordLimit = 1000;

std::string runner;
std::mt19937 rng;

int pick(int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

[[noreturn]] void fail(const std::string& why)
{
    std::cerr << "crash_test: " << why << '\n';
    std::exit(1);
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

std::string bettorName(int number)
{
    char name[8];
    std::snprintf(name, sizeof name, "B%02d", number);
    return name;
}

std::string recordText(const BetRecord& r)
{
    return formatRecord(betRecordFields(r));
}

// The whole records of a bet file, and whether half a record ends it.
struct BetFile {
    std::vector<BetRecord> records;
    bool cut = false;
};

BetFile readBetFile(const fs::path& p)
{
    BetFile f;
    std::string text = readFile(p);
    const std::size_t end = text.rfind("\r\n");
    const std::string whole = end == std::string::npos ? std::string() : text.substr(0, end + 2);
    f.cut = whole.size() != text.size();
    RecordReader reader(whole);
    while (!reader.atEnd()) {
        BetRecord r;
        r.bettor = reader.readWhole();
        r.post = reader.readWhole();
        r.code = reader.readWhole();
        r.amount = reader.readNumber();
        f.records.push_back(r);
    }
    return f;
}

// The card of every race: 21 horses.
std::string fullCard()
{
    std::string horses;
    for (int p = 1; p <= PostCount; ++p)
        horses += formatRecord({Field::textField(std::to_string(p)), Field::textField("0"),
                                Field::textField(std::to_string(p)), Field::textField("HORSE " + std::to_string(p))});
    return horses;
}

// A new race night: the card, the roster, empty bet files and Init.
void newRace(const fs::path& dir)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string horses = fullCard();
    std::string bettors;
    for (int b = 1; b <= Bettors; ++b)
        bettors += formatRecord({Field::numberField(b), Field::textField(bettorName(b))});
    writeFile(dir / "Horses", horses);
    writeFile(dir / "Horsesbackup", horses);
    writeFile(dir / "Bettors", bettors);
    writeFile(dir / "Bettorsbackup", bettors);
    writeFile(dir / "Bets", "");
    writeFile(dir / "Betsbackup", "");
    writeFile(dir / "Init", formatRecord({Field::textField("Crash Test"), Field::textField(dir.string() + "/")}));
}

// One step of a run's script: its lines end with a "screen" line, whose
// SCREEN answer tells that the step's clicks have all returned.
struct Step {
    std::vector<std::string> lines;
    std::vector<BetRecord> records; // what the step writes, in order
    const char* kind = "";
};

struct Plan {
    std::vector<Step> steps;
    int killStep = 0;          // the step in flight when the kill comes
    int killAfterRecords = -1; // kill once Bets holds this many of its records; -1: after a delay
    int delayMicros = 0;
    const char* what = "";
};

class Model {
public:
    std::vector<BetRecord> ledger;

    // The race as the program holds it after the ledger and the records
    // that the plan writes before a step (for the minus bets of a scratch).
    RaceState raceWith(const std::vector<BetRecord>& more) const
    {
        RaceState race;
        for (int b = 1; b <= Bettors; ++b) race.bettorList(b) = {b, bettorName(b)};
        race.bettorCount = Bettors + 1;
        race.betCount = 1;
        for (const auto* list : {&ledger, &more})
            for (const BetRecord& r : *list) race.betLedger(race.betCount++) = r;
        return race;
    }
};

const char* positionButton(int code)
{
    static const char* names[] = {"", "cmdwin", "cmdplace", "cmdshow", "cmdboard"};
    return names[code];
}

// One bet of a turn: horse, position, an amount from the keypad, PLACE.
Step betStep(int bettor, int post, int code)
{
    static const std::pair<const char*, double> keys[] = {
        {"cmd100", 1}, {"cmd200", 2}, {"cmd500", 5}, {"cmd1000", 10}, {"cmd025", .25}};
    const auto& key = keys[pick(0, 4)];
    Step s;
    s.kind = code == Board ? "BOARD bet" : "bet";
    s.lines = {"click cmdhorse" + std::to_string(post), std::string("click ") + positionButton(code),
               std::string("click ") + key.first, "click cmddone", "screen"};
    if (code == Board)
        for (int c = Win; c <= Show; ++c) s.records.push_back({bettor, post, c, key.second});
    else
        s.records.push_back({bettor, post, code, key.second});
    return s;
}

// A bettor's turn: picked, one to three bets, paid without a receipt.
void addTurn(Plan& plan, std::vector<BetRecord>& planned, int bettor, int post, bool board)
{
    plan.steps.push_back({{"pick cbobettor " + bettorName(bettor), "screen"}, {}, "pick"});
    const int bets = board ? 1 : pick(1, 3);
    for (int i = 0; i < bets; ++i) {
        Step s = betStep(bettor, post < 0 ? pick(1, PostCount) : post, board ? Board : pick(Win, Show));
        planned.insert(planned.end(), s.records.begin(), s.records.end());
        plan.steps.push_back(std::move(s));
    }
    plan.steps.push_back({{"answer Cancel", "click cmdpay", "screen"}, {}, "pay"});
}

// The bettor's list of prior bets: what stands once each minus record has
// taken back the latest bet it matches.
std::vector<BetRecord> priorBets(const std::vector<BetRecord>& records, int bettor)
{
    std::vector<BetRecord> list;
    for (const BetRecord& r : records) {
        if (r.bettor != bettor) continue;
        if (r.amount > 0) {
            list.push_back(r);
            continue;
        }
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->post == r.post && it->code == r.code && it->amount == -r.amount) {
                list.erase(std::next(it).base());
                break;
            }
    }
    return list;
}

Plan makePlan(const Model& model, int run)
{
    Plan plan;
    std::vector<BetRecord> planned;
    plan.steps.push_back({{"click cmdbet", "screen"}, {}, "open"});
    switch (run % 5) {
    case 0:
    case 1: { // turns of single bets; killed at a random moment
        for (int t = 0; t < 4; ++t) addTurn(plan, planned, pick(1, Bettors), -1, false);
        plan.killStep = pick(1, static_cast<int>(plan.steps.size()) - 1);
        plan.delayMicros = pick(0, 3) == 0 ? 0 : pick(0, 4000);
        plan.what = "at a random moment of the betting";
        break;
    }
    case 2: { // a BOARD bet, killed once its records reach Bets, or just before PAY
        addTurn(plan, planned, pick(1, Bettors), -1, false);
        addTurn(plan, planned, pick(1, Bettors), pick(1, PostCount), true);
        if (pick(0, 1)) {
            plan.killStep = static_cast<int>(plan.steps.size()) - 2;
            plan.killAfterRecords = pick(1, 2);
            plan.what = "inside a BOARD bet";
        } else {
            plan.killStep = static_cast<int>(plan.steps.size()) - 1;
            plan.what = "just before PAY";
        }
        break;
    }
    case 3: { // several bettors on one horse, then the horse scratched
        const int post = pick(1, PostCount);
        for (int t = 0; t < 3; ++t) addTurn(plan, planned, 1 + (run + 4 * t) % Bettors, post, false);
        Step scratch;
        scratch.kind = "scratch";
        scratch.lines = {"click Command1", "click cmdenterhorses", "answer OK", "answer OK " + std::to_string(post),
                         "answer OK",      "click cmdscratch",     "screen"};
        scratch.records = minusBetsFor(model.raceWith(planned), 0, post);
        const int minus = static_cast<int>(scratch.records.size());
        plan.steps.push_back(std::move(scratch));
        plan.steps.push_back({{"click cmdmainmenu", "click cmdbet", "screen"}, {}, "back to betting"});
        plan.killStep = static_cast<int>(plan.steps.size()) - 2;
        if (minus >= 2) {
            plan.killAfterRecords = pick(1, minus - 1);
            plan.what = "between the minus bets of a scratch";
        } else {
            plan.delayMicros = pick(0, 8000);
            plan.what = "during a scratch";
        }
        break;
    }
    default: { // a prior bet cleared; killed once its minus bet reached Bets
        std::vector<int> withBets;
        for (int b = 1; b <= Bettors; ++b)
            if (!priorBets(model.ledger, b).empty()) withBets.push_back(b);
        if (withBets.empty()) {
            addTurn(plan, planned, 1, -1, false);
            withBets.push_back(1);
        }
        const int bettor = withBets[static_cast<std::size_t>(pick(0, static_cast<int>(withBets.size()) - 1))];
        std::vector<BetRecord> all = model.ledger;
        all.insert(all.end(), planned.begin(), planned.end());
        const std::vector<BetRecord> prior = priorBets(all, bettor);
        const int index = pick(0, static_cast<int>(prior.size()) - 1);
        const BetRecord& bet = prior[static_cast<std::size_t>(index)];
        plan.steps.push_back({{"pick cbobettor " + bettorName(bettor), "screen"}, {}, "pick"});
        plan.steps.push_back({{"pick lstbetsprior #" + std::to_string(index), "answer OK", "click cmdclear", "screen"},
                              {{bet.bettor, bet.post, bet.code, -bet.amount}},
                              "clear prior bet"});
        plan.killStep = static_cast<int>(plan.steps.size()) - 1;
        if (pick(0, 1)) {
            plan.killAfterRecords = 1;
            plan.what = "between the Bets and Betsbackup writes of a cleared bet";
        } else {
            plan.delayMicros = pick(0, 3000);
            plan.what = "during the clear of a prior bet";
        }
        break;
    }
    }
    return plan;
}

struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string pending;
    bool exited = false;
    int status = 0;
};

Child start(const fs::path& dir, const fs::path& script)
{
    int fds[2];
    if (pipe(fds) != 0) fail("pipe");
    Child c;
    c.pid = fork();
    if (c.pid < 0) fail("fork");
    if (c.pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(runner.c_str(), runner.c_str(), "--data-dir", dir.c_str(), script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    c.out = fds[0];
    return c;
}

// The next transcript line, or false at the end of the output.
bool nextLine(Child& c, std::string& line)
{
    for (;;) {
        if (const std::size_t nl = c.pending.find('\n'); nl != std::string::npos) {
            line = c.pending.substr(0, nl);
            c.pending.erase(0, nl + 1);
            return true;
        }
        char buf[4096];
        const ssize_t n = read(c.out, buf, sizeof buf);
        if (n <= 0) return false;
        c.pending.append(buf, static_cast<std::size_t>(n));
    }
}

bool finished(Child& c)
{
    if (!c.exited && waitpid(c.pid, &c.status, WNOHANG) == c.pid) c.exited = true;
    return c.exited;
}

void reap(Child& c)
{
    if (!c.exited) waitpid(c.pid, &c.status, 0);
    c.exited = true;
    close(c.out);
}

std::string drain(Child& c)
{
    std::string all, line;
    while (nextLine(c, line)) all += line + '\n';
    return all;
}

off_t fileSize(const fs::path& p)
{
    struct stat st {};
    return stat(p.c_str(), &st) == 0 ? st.st_size : -1;
}

void writeScript(const fs::path& p, const std::vector<Step>& steps)
{
    std::string text;
    for (const Step& s : steps)
        for (const std::string& l : s.lines) text += l + '\n';
    writeFile(p, text);
}

// The bets of the turn left unpaid: the records on file after the turn's
// start, of its bettor, that are not minus bets.
std::vector<BetRecord> unpaidBets(const fs::path& dir, const std::vector<BetRecord>& onFile)
{
    std::vector<BetRecord> bets;
    if (!fs::exists(dir / "Turn")) return bets;
    int bettor = 0;
    std::size_t first = 0;
    try {
        RecordReader turn(readFile(dir / "Turn"));
        bettor = turn.readWhole();
        turn.readText();
        first = static_cast<std::size_t>(turn.readNumber());
    } catch (const FileError&) {
        return bets; // killed while the turn file was being made: no bet of the turn was written yet
    }
    for (std::size_t i = first; i < onFile.size(); ++i)
        if (onFile[i].bettor == bettor && onFile[i].amount > 0) bets.push_back(onFile[i]);
    return bets;
}

// Starts the program on the folder and opens the betting screen: the screen
// must open. Before it, a torn end of Bets is reported once, and a turn left
// unpaid is offered with exactly its bets and money (and taken as collected).
void checkRestart(const fs::path& dir, const fs::path& work, int cuts, const std::vector<BetRecord>& unpaid,
                  bool refundCutOff)
{
    const bool cut = cuts > 0;
    Step open{{"click cmdbet", "screen"}, {}, "open"};
    // An OK-only box takes a waiting answer too: each torn end's notice comes
    // first, then the unpaid turn's question.
    if (!unpaid.empty()) open.lines.insert(open.lines.begin(), "answer OK");
    for (int c = 0; c < cuts && !unpaid.empty(); ++c) open.lines.insert(open.lines.begin(), "answer OK");
    writeScript(work / "restart.scn", {open});
    const std::string turnFile = fs::exists(dir / "Turn") ? readFile(dir / "Turn") : "(none)";
    Child c = start(dir, work / "restart.scn");
    const std::string out = drain(c);
    reap(c);
    const bool exitedCleanly = WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0;
    std::istringstream lines(out);
    std::string line;
    int messages = 0, offered = 0, refundsTold = 0;
    bool opened = false, listPrinted = false;
    double money = 0;
    for (const BetRecord& bet : unpaid) money += bet.amount;
    char pay[64];
    std::snprintf(pay, sizeof pay, "PAY CASHIER $%.2f", money);
    while (std::getline(lines, line)) {
        if (line == "SCREEN frmaltbet") {
            opened = true;
        } else if (line.rfind("MSG Unpaid bets |", 0) == 0) {
            ++offered;
            std::size_t bets = 0;
            for (std::size_t at = 0; (at = line.find(" TO ", at)) != std::string::npos; ++at) ++bets;
            if (bets != unpaid.size() || line.find(pay) == std::string::npos)
                fail("the unpaid turn was offered with other bets than its " + std::to_string(unpaid.size()) +
                     " on file (" + pay + "):\n" + out);
        } else if (refundCutOff && line.rfind("MSG Stridemark | The program stopped during the scratch", 0) == 0 &&
                   line.find("its refund list is printed now") != std::string::npos) {
            ++refundsTold;
            listPrinted = true;
        } else if (refundCutOff && line.rfind("MSG Stridemark | The scratch of", 0) == 0 &&
                   line.find("was cut off before it began") != std::string::npos) {
            ++refundsTold;
        } else if (listPrinted && (line.rfind("PRINT", 0) == 0 || line == "ENDDOC")) {
            // The refund list of the scratch finished at the start.
        } else if (line.rfind("MSG ", 0) == 0) {
            ++messages;
        } else {
            fail("restart printed: " + line + "\nturn file: " + turnFile + "\n" + out);
        }
    }
    if (!exitedCleanly || !opened) fail("the betting screen did not open after the kill:\n" + out);
    if (offered != (unpaid.empty() ? 0 : 1)) fail("the unpaid turn was not offered once:\n" + out);
    if (messages > cuts) fail("restart after the kill reported:\n" + out);
    if (refundsTold > 1) fail("a refund cut off was told more than once:\n" + out);
    if (cut && messages == 0) fail("half a record at the end of Bets went unreported");
    if (fs::exists(dir / "Turn") && !readFile(dir / "Turn").empty())
        fail("the turn stayed open after the restart's answer");
}

bool startsWith(const std::vector<BetRecord>& file, const std::vector<BetRecord>& prefix)
{
    return file.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), file.begin());
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::cerr << "usage: crash_test RUNNER [KILLS] [SEED]\n";
        return 2;
    }
    runner = argv[1];
    const int wantedKills = argc > 2 ? std::atoi(argv[2]) : 60;
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10))
                                   : static_cast<unsigned>(std::random_device{}());
    rng.seed(seed);
    std::cout << "seed " << seed << '\n';

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/stridemark-crash-XXXXXX";
    if (!mkdtemp(pattern.data())) fail("mkdtemp");
    const fs::path work(pattern);
    const fs::path dir = work / "race";
    setenv("HOME", (work / "home").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    Model model;
    newRace(dir);
    int kills = 0, midOperation = 0, backupBehind = 0, powerCuts = 0, unpaidTurns = 0, tornByKill = 0;
    for (int run = 0; kills < wantedKills; ++run) {
        if (run > 4 * wantedKills) fail("too few kills landed");
        if (static_cast<int>(model.ledger.size()) > LedgerLimit) {
            newRace(dir);
            model.ledger.clear();
        }
        // The card is entered again after a scratch, as between races.
        writeFile(dir / "Horses", fullCard());
        writeFile(dir / "Horsesbackup", fullCard());
        Plan plan = makePlan(model, run);
        // A scratch's refunds can be hundreds of records: a plan that would
        // take the race past the program's limit of bet records (which the
        // program rightly refuses) is run on a new race night instead.
        std::size_t planned = model.ledger.size();
        for (const Step& step : plan.steps) planned += step.records.size();
        if (planned > RaceRecordLimit) {
            newRace(dir);
            model.ledger.clear();
            plan = makePlan(model, run);
        }
        writeScript(work / "run.scn", plan.steps);

        std::vector<BetRecord> expected = model.ledger;
        off_t target = -1;
        for (int i = 0; i < plan.killStep; ++i)
            for (const BetRecord& r : plan.steps[static_cast<std::size_t>(i)].records) expected.push_back(r);
        if (plan.killAfterRecords >= 0) {
            std::string bytes = readFile(dir / "Bets");
            target = static_cast<off_t>(bytes.size());
            for (int i = 0; i < plan.killStep; ++i)
                for (const BetRecord& r : plan.steps[static_cast<std::size_t>(i)].records)
                    target += static_cast<off_t>(recordText(r).size());
            const auto& inFlight = plan.steps[static_cast<std::size_t>(plan.killStep)].records;
            for (int i = 0; i < plan.killAfterRecords; ++i)
                target += static_cast<off_t>(recordText(inFlight[static_cast<std::size_t>(i)]).size());
        }

        Child child = start(dir, work / "run.scn");
        int done = 0; // steps whose clicks have all returned
        std::string line;
        while (done < plan.killStep && nextLine(child, line)) {
            if (line.rfind("SCREEN ", 0) == 0)
                ++done;
            else if (line.rfind("ERROR", 0) == 0)
                fail("script failed: " + line);
        }
        if (done < plan.killStep) fail("the run ended before the kill point:\n" + drain(child));
        if (target >= 0) {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (fileSize(dir / "Bets") < target && !finished(child) && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::microseconds(5));
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(plan.delayMicros));
        }
        const bool killed = !finished(child) && kill(child.pid, SIGKILL) == 0;
        const std::string rest = drain(child);
        reap(child);
        if (rest.find("ERROR") != std::string::npos) fail("script failed: " + rest);
        for (std::size_t at = 0; (at = rest.find("SCREEN ", at)) != std::string::npos; ++at) ++done;
        if (!killed || !WIFSIGNALED(child.status)) {
            // The program got to the end of the script first: no kill point,
            // but every step is finished and in both files.
            if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0) fail("the run failed:\n" + rest);
            std::vector<BetRecord> all = model.ledger;
            for (const Step& step : plan.steps) all.insert(all.end(), step.records.begin(), step.records.end());
            if (readBetFile(dir / "Bets").records != all || readBetFile(dir / "Betsbackup").records != all)
                fail(std::string("a run that finished (") + plan.what + ") left other records than it wrote: Bets " +
                     std::to_string(readBetFile(dir / "Bets").records.size()) + " records, Betsbackup " +
                     std::to_string(readBetFile(dir / "Betsbackup").records.size()) + ", written " +
                     std::to_string(all.size()) + "\ntranscript:\n" + rest);
            model.ledger = all;
            continue;
        }
        ++kills;

        // Everything the screen finished is in both files; past it only the
        // first records of the step that was cut off.
        expected = model.ledger;
        for (int i = 0; i < done; ++i)
            for (const BetRecord& r : plan.steps[static_cast<std::size_t>(i)].records) expected.push_back(r);
        std::vector<BetRecord> possible = expected;
        if (done < static_cast<int>(plan.steps.size()))
            for (const BetRecord& r : plan.steps[static_cast<std::size_t>(done)].records) possible.push_back(r);
        const BetFile bets = readBetFile(dir / "Bets");
        const BetFile backup = readBetFile(dir / "Betsbackup");
        std::ostringstream where;
        where << "kill " << kills << " (" << plan.what << ", step " << done << " "
              << plan.steps[static_cast<std::size_t>(std::min<int>(done, static_cast<int>(plan.steps.size()) - 1))].kind
              << "): Bets " << bets.records.size() << " records, Betsbackup " << backup.records.size()
              << ", finished operations " << expected.size() << "\ntranscript after the kill point:\n"
              << rest;
        // A SIGKILL can stop one write between two pages of the file (the
        // kernel checks for it there), leaving the operation in flight with a
        // torn last record: allowed only for that operation, and the restart
        // must cut it off, keep it and say so.
        const bool killCut = bets.cut || backup.cut;
        if (killCut && done >= static_cast<int>(plan.steps.size()))
            fail(where.str() + ": a record was cut off after every operation had finished");
        if (killCut) ++tornByKill;
        for (const BetFile* f : {&bets, &backup}) {
            if (!startsWith(f->records, expected)) fail(where.str() + ": a finished bet is missing");
            if (f->records.size() > possible.size() ||
                !std::equal(f->records.begin(), f->records.end(), possible.begin()))
                fail(where.str() + ": a record no operation wrote");
        }
        const std::size_t inFlight = possible.size() - expected.size();
        if (bets.records.size() < backup.records.size() || bets.records.size() > backup.records.size() + inFlight)
            fail(where.str() + ": Bets and Betsbackup differ by more than the records being written");
        if (bets.records.size() > expected.size()) ++midOperation;
        if (bets.records.size() > backup.records.size()) ++backupBehind;

        // Now and then the power goes too, in the middle of writing a record.
        int cuts = (bets.cut ? 1 : 0) + (backup.cut ? 1 : 0);
        std::string wholeBets = readFile(dir / "Bets");
        wholeBets.resize(wholeBets.rfind("\r\n") == std::string::npos ? 0 : wholeBets.rfind("\r\n") + 2);
        const std::string tornBefore = fs::exists(dir / "Bets.torn") ? readFile(dir / "Bets.torn") : "";
        const std::string half = recordText({1, 2, 1, 5}).substr(0, 4);
        bool cut = false;
        if (kills % 12 == 0 && !bets.records.empty() && !killCut) {
            writeFile(dir / "Bets", wholeBets + half);
            cut = true;
            cuts = 1;
            ++powerCuts;
        }
        const std::vector<BetRecord> unpaid = unpaidBets(dir, bets.records);
        if (!unpaid.empty()) ++unpaidTurns;
        // A scratch cut off is finished whole at the restart, or found never
        // begun: its refunds are then all on file, or none of them.
        const bool inScratch = done < static_cast<int>(plan.steps.size()) &&
                               plan.steps[static_cast<std::size_t>(done)].kind == std::string("scratch");
        checkRestart(dir, work, cuts, unpaid, inScratch);
        const std::vector<BetRecord> afterRestart = readBetFile(dir / "Bets").records;
        if (inScratch && afterRestart != bets.records) {
            if (afterRestart != possible) fail(where.str() + ": the restart left the scratch's refunds part-way");
        } else if (readFile(dir / "Bets") != wholeBets) {
            fail(where.str() + ": the restart left Bets other than its whole records");
        }
        if (cut && readFile(dir / "Bets.torn") != tornBefore + half)
            fail(where.str() + ": the torn end of Bets was not kept in Bets.torn");
        if (readBetFile(dir / "Betsbackup").records != afterRestart)
            fail(where.str() + ": Betsbackup was not brought level with Bets at the restart");
        model.ledger = afterRestart;
    }
    std::cout << kills << " kills: " << midOperation << " inside an operation, " << backupBehind
              << " between the Bets and Betsbackup writes, " << powerCuts << " with a record cut by a power cut, "
              << unpaidTurns << " with a turn left unpaid, " << tornByKill << " with a record torn by the kill\n";
    fs::remove_all(work);
    return 0;
}
