#pragma once

// A whole desk of a shared night for the tests: the race's operations over a
// data folder of its own (with a card and two bettors typed in before it
// first met the server), on the test server's database.

#include "../core/tempfolder.h"
#include "../race/nightfixture.h"

#include "core/money.h"
#include "race/server/pgmoneystore.h"
#include "race/race.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stridemark::servertest {

inline const char* server()
{
    return std::getenv("STRIDEMARK_TEST_SERVER");
}

struct Desk {
    TempFolder folder;
    std::unique_ptr<Race> race;
    // What the desk's last start told the operator.
    std::vector<std::string> told;

    // before: what the folder holds besides the card and the roster when
    // the desk first starts.
    explicit Desk(const std::function<void(TempFolder&)>& before = {})
    {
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
        race = std::make_unique<Race>(
            folder.path(), [](double v) { return formatMoney(v, DollarsGrouped); },
            std::make_unique<PgMoneyStore>(server()));
        race->setDataDir(folder.path());
        race->setClock([] { return std::string("2026-12-15 21:00"); });
        told = race->recovery().recover();
        race->ledger().openBackupChannel();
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
