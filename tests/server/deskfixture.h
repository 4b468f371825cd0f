#pragma once

// A whole desk of a shared night for the tests: the race's operations over a
// data folder of its own (with a card and two bettors typed in before it
// first met the server), on the test server's database.

#include "../core/tempfolder.h"
#include "../race/nightfixture.h"

#include "core/money.h"
#include "stores/server/pgnightstore.h"
#include "desk/race.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stridemark::servertest {

inline const char* server()
{
    return std::getenv("STRIDEMARK_TEST_SERVER");
}

// The test server killed like a power cut (SIGKILL to it and its processes).
inline void killServer()
{
    const std::string pidPath = std::getenv("STRIDEMARK_TEST_SERVER_PID");
    std::ifstream pidFile(pidPath);
    pid_t pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);
    std::system(("pkill -KILL -P " + std::to_string(pid)).c_str());
    ::kill(pid, SIGKILL);
    // Where nothing reaps the dead server (a container's first process
    // may not), it stays a zombie that its pid file still names: the
    // file goes once it is dead, as an administrator would remove it.
    for (int tries = 0; tries < 100; ++tries) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string self, name, state;
        if (!(stat >> self >> name >> state) || state == "Z") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::remove(pidPath.c_str());
}

// Stopped by the organiser's command (its sessions ended by the server).
inline void stopServer()
{
    std::string stop = std::getenv("STRIDEMARK_TEST_SERVER_START");
    const auto at = stop.find(" start ");
    ASSERT_NE(at, std::string::npos);
    stop.replace(at, 7, " stop ");
    ASSERT_EQ(std::system((stop + " >/dev/null 2>&1").c_str()), 0);
}

// Started again by the organiser's command, as after a power cut.
inline void startServer()
{
    const std::string start = std::string(std::getenv("STRIDEMARK_TEST_SERVER_START")) + " >/dev/null 2>&1";
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (std::system(start.c_str()) == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    FAIL() << "the server did not start again";
}

struct Desk {
    TempFolder folder;
    std::unique_ptr<Race> race;
    PgNightStore* store = nullptr; // the race's, as the desk's screens ask it every second
    // What the desk's last start told the operator.
    std::vector<std::string> told;

    // The address the desk logs in with: the desks' shared login, or one
    // of a desk's own.
    std::string address = server();

    // before: what the folder holds besides the card and the roster when
    // the desk first starts; login: another address than the shared one.
    explicit Desk(const std::function<void(TempFolder&)>& before = {}, const char* login = nullptr)
    {
        if (login) address = login;
        if (before) before(folder);
        folder.write("Horses", racetest::card());
        folder.write("Horsesbackup", racetest::card());
        folder.write("Bettors", "1,\"SMITH-JOHN\"\r\n2,\"JONES-MARY\"\r\n");
        folder.write("Bettorsbackup", "1,\"SMITH-JOHN\"\r\n2,\"JONES-MARY\"\r\n");
        start();
    }
    // The desk's program started (again) on its folder.
    void start()
    {
        race.reset();
        auto night = std::make_unique<PgNightStore>(address);
        store = night.get();
        race = std::make_unique<Race>(
            folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); }, std::move(night));
        race->setDataDir(folder.path());
        race->setClock([] { return std::string("2026-12-15 21:00"); });
        told = race->recovery().recover();
        race->ledger().checkBetsAtStart();
        race->openForBetting();
    }
    // A bettor's turn of bets at this desk, paid; false when a bet was not placed.
    bool turn(const std::string& name, const std::vector<std::array<double, 3>>& bets)
    {
        race->openForBetting();
        if (!race->desk().startTurn(name).empty()) return false;
        for (const auto& [post, position, amount] : bets)
            if (race->desk().placeBet(static_cast<int>(post), static_cast<int>(position), amount).outcome !=
                PlacedBet::Outcome::Placed)
                return false;
        race->desk().payTurn();
        return true;
    }
};

} // namespace stridemark::servertest
