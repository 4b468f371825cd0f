#pragma once

// A race night on disk for the tests of the race layer: a data folder with a
// card and three bettors, a program started on it (and started again, as
// after a kill), turns of bets, and the night's books checked to the cent.

#include "../core/tempfolder.h"

#include "core/money.h"
#include "desk/race.h"
#include "stores/files/listfiles.h"
#include "desk/desknotes.h"

#include "core/datafiles.h"
#include "core/recordform.h"

#include <gtest/gtest.h>

#include <fstream>

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifdef STRIDEMARK_TEST_ON_SERVER
#include "../server/emptyserver.h"
#include "stores/server/pgnightstore.h"
#endif

namespace stridemark::racetest {

// The same night on the database several desks share, when the tests are
// built for it: each fresh night begins on empty tables; a restart is a new
// connection, as a desk started again.
#ifdef STRIDEMARK_TEST_ON_SERVER
// The money is in the database: the data folder's money files are a copy
// written from it, which nothing decides from.
inline constexpr bool OnServer = true;
inline const char* testServer()
{
    const char* server = std::getenv("STRIDEMARK_TEST_SERVER");
    if (!server) throw std::runtime_error("run through tests/server/with-server");
    return server;
}
inline std::unique_ptr<NightStore> testStore()
{
    return std::make_unique<PgNightStore>(testServer());
}
inline void emptyTestStore()
{
    if (const std::string failure = emptyServer(); !failure.empty()) throw std::runtime_error(failure);
}
#else
inline constexpr bool OnServer = false;
inline std::unique_ptr<NightStore> testStore()
{
    return nullptr;
}
inline void emptyTestStore() {}
#endif

inline std::string card()
{
    std::string text;
    for (int p = 1; p <= PostCount; ++p)
        text += "\"" + std::to_string(p) + "\",\"0\",\"" + std::to_string(p) + " \",\"HORSE " + std::to_string(p) +
                "\"\r\n";
    return text;
}

// Where a race stands before the operation under test.
enum class Stage { Betting, Closed, Official, Paid };

// The program stopped at a file step: nothing after it ran.
struct Killed {};

class Night : public ::testing::Test {
protected:
    std::unique_ptr<TempFolder> folder = std::make_unique<TempFolder>();
    std::unique_ptr<Race> race;
    // What the last start told the operator first.
    std::vector<std::string> told;

    void SetUp() override { fresh(); }

    // The card (Horses, Horsesbackup) as the store keeps it: the files, or
    // on a shared night the server's rows, which are its only copy.
    std::string readList(const std::string& name) const
    {
        if (!OnServer) return TempFolder::readPath(race->fileOf(name));
        std::string text;
        for (const HorseRow& h : race->store().readCard(FileOp::HorsesRead).records)
            text += formatRecord(horseRecordFields(h));
        return text;
    }
    void writeList(const std::string& name, const std::string& text) const
    {
        if (!OnServer) {
            std::ofstream(race->fileOf(name), std::ios::binary) << text;
            return;
        }
        if (name == "Horses") race->store().keepCard(parseCard(text, FileOp::HorsesRead).records, ListKeeper::CardForm::AsIs);
    }

    // A new data folder holding a card and three bettors, and a program
    // started on it.
    void fresh()
    {
        race.reset();
        emptyTestStore();
        folder = std::make_unique<TempFolder>();
        folder->write("Horses", card());
        folder->write("Horsesbackup", card());
        const std::string roster = "1,\"SMITH-JOHN\"\r\n2,\"JONES-MARY\"\r\n3,\"BROWN-ANN\"\r\n";
        folder->write("Bettors", roster);
        folder->write("Bettorsbackup", roster);
        restart();
    }
    // The program started again on the same folder, as after a kill.
    Race& restart()
    {
        race.reset();
        race = std::make_unique<Race>(
            folder->path(), [](double v) { return formatMoney(v, DollarsGrouped); }, testStore());
        race->setDataDir(folder->path());
        race->setClock([] { return std::string("2026-12-15 21:00"); });
        told = race->recovery().recover();
        race->ledger().checkBetsAtStart();
        return *race;
    }
    void turn(const std::string& name, const std::vector<std::array<double, 3>>& bets)
    {
        race->openForBetting();
        race->desk().startTurn(name);
        for (const auto& [post, position, amount] : bets)
            ASSERT_EQ(race->desk().placeBet(static_cast<int>(post), static_cast<int>(position), amount).outcome,
                      PlacedBet::Outcome::Placed);
        race->desk().payTurn();
    }
    // SMITH-JOHN and BROWN-ANN win on the result 3, 4, 5; JONES-MARY does not.
    void betOnTheRace()
    {
        turn("SMITH-JOHN", {{3, Win, 10}});
        turn("JONES-MARY", {{4, Win, 10}});
        turn("BROWN-ANN", {{3, Place, 5}, {5, Show, 5}});
    }
    void reach(Stage stage)
    {
        betOnTheRace();
        if (stage == Stage::Betting) return;
        if (stage == Stage::Closed) {
            ASSERT_EQ(race->gate().closeBetting(), "");
            return;
        }
        race->openForBetting();
        race->settlement().settle({3, 4, 5, "10"});
        if (stage == Stage::Paid) {
            ASSERT_TRUE(race->settlement().payWinner("SMITH-JOHN").payment);
            race->settlement().paymentShown(); // as the pay screen does
        }
    }

    // Every race of the night once in the record, numbered 1, 2, ...; every
    // book adds up to the cent; nobody paid twice in a race.
    void expectTheNightAddsUp(const std::string& where)
    {
        std::vector<RaceBook> books;
        int expected = 1;
        for (const RecordedRace& r : race->night().recordedRaces()) {
            EXPECT_EQ(r.race.number, expected++) << where;
            books.push_back(r.book());
        }
        EXPECT_EQ(race->gate().raceNumber(), expected) << where;
        books.push_back(race->night().currentBook());
        for (const RaceBook& b : books) {
            EXPECT_TRUE(b.addsUp()) << where << ": race " << b.race.number << " bet " << b.bet << " refunded "
                                    << b.refunded << " held " << b.held << " paid " << b.paid << " owed " << b.owed
                                    << " raised " << b.raised;
            EXPECT_EQ(b.problem, "") << where;
            std::set<int> paid;
            for (const Payment& p : b.payments) EXPECT_TRUE(paid.insert(p.bettor).second) << where << ": paid twice";
        }
    }
};


// A scratch planned on the card as it stands, and the Refund intent that
// would begin it (written by the test where it wants it).
struct PlannedScratch {
    RefundPlan plan;
    RefundIntent intent;
};

inline PlannedScratch planScratchWithIntent(Race& race, int saddle)
{
    race.card().openCard();
    std::vector<HorseRow> rows;
    for (int p = 1; p <= PostCount; ++p) rows.push_back(race.state().horseTable(p));
    RefundPlan plan = race.card().planScratch(rows, saddle);
    RefundIntent intent{RefundIntent::Kind::Scratch,
                        race.gate().inProgress().race,
                        static_cast<int>(race.store().readBets().records.size()),
                        plan.post,
                        plan.name,
                        plan.minusBets,
                        plan.document};
    return {std::move(plan), std::move(intent)};
}

} // namespace stridemark::racetest
