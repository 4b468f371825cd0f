// The hall's server away (killed, then started again) and desks that go
// silent, through the desks' own operations: nothing a desk does while the
// server is away ends it or is acknowledged without being kept, every desk
// is back by itself, a bettor's turn is never served at two desks, and a
// desk that stops answering lets its bettor go. Also what a desk trusts: a
// certificate other than the one it kept, a connection in clear, a password
// missing or wrong. Run against a real server by tests/server/with-server.

#include "../core/tempfolder.h"
#include "deskfixture.h"
#include "emptyserver.h"

#include "core/fileerror.h"
#include "core/filechannels.h"
#include "stores/server/pgnightstore.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace stridemark {
namespace {

using servertest::Desk;
using servertest::server;
using Clock = std::chrono::steady_clock;

class ServerAway : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server() || !std::getenv("STRIDEMARK_TEST_SERVER_START"))
            GTEST_SKIP() << "no test server (run through tests/server/with-server)";
        ASSERT_EQ(emptyServer(), "");
    }
    // The desk's screens ask every second; true once it is back on the server.
    static bool backWithin(Desk& desk, std::chrono::seconds limit)
    {
        const auto until = Clock::now() + limit;
        while (Clock::now() < until) {
            desk.store->takeChanges();
            if (desk.store->deskState().rfind("Shared night ", 0) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }
    static long long betsOnServer()
    {
        PGconn* conn = PQconnectdb(std::getenv("STRIDEMARK_TEST_SERVER_OWNER"));
        PGresult* r = PQexec(conn, "SELECT coalesce(sum(amount_cents), 0) FROM bets");
        const long long cents = PQresultStatus(r) == PGRES_TUPLES_OK ? std::stoll(PQgetvalue(r, 0, 0)) : -1;
        PQclear(r);
        PQfinish(conn);
        return cents;
    }
};

// What the operator is told: the server's own words, never a number or the
// library's text, and the desk goes on.
void expectToldPlainly(const std::string& what, const std::function<std::string()>& action)
{
    std::string told;
    try {
        told = action();
    } catch (const FileError& e) {
        told = e.description;
        if (e.code == errc::ServerLost) {
            EXPECT_EQ(errorReportText(e).rfind("The hall's server is not answering: ", 0), 0u) << what << ": " << told;
        }
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << " ended with " << e.what();
        return;
    }
    EXPECT_FALSE(told.empty()) << what << " was taken while the server was away";
    EXPECT_EQ(told.find("Connection refused"), std::string::npos) << what << ": " << told;
}

// The server killed like a power cut, or stopped by the organiser.
class ServerGone : public ServerAway, public ::testing::WithParamInterface<void (*)()> {};

TEST_P(ServerGone, EveryActionIsRefusedPlainlyAndTheDeskIsBackByItself)
{
    Desk a, b;
    ASSERT_TRUE(a.turn("SMITH-JOHN", {{3, Win, 10}}));
    ASSERT_EQ(b.race->desk().startTurn("JONES-MARY"), "");
    ASSERT_EQ(b.race->desk().placeBet(4, Win, 5).outcome, PlacedBet::Outcome::Placed);
    const long long before = betsOnServer();

    GetParam()();
    const struct {
        const char* what;
        std::function<std::string()> action;
    } actions[] = {
        {"a new turn", [&] { return a.race->desk().startTurn("SMITH-JOHN"); }},
        {"a bet of a turn under way",
         [&] {
             const PlacedBet placed = b.race->desk().placeBet(5, Place, 7);
             return placed.outcome == PlacedBet::Outcome::Placed ? std::string()
                    : placed.failure                             ? placed.failure->description
                                                                 : placed.refusal;
         }},
        {"paying for the turn", [&] { return b.race->desk().payTurn().refusal; }},
        {"the off", [&] { return a.race->gate().closeBetting(); }},
        {"the result",
         [&] {
             a.race->settlement().settle({3, 4, 5, "10"});
             return std::string();
         }},
        {"Next Race",
         [&] {
             a.race->night().commitNextRace();
             return std::string();
         }},
        {"the night report",
         [&] {
             a.race->night().nightReport();
             return std::string();
         }},
        {"following the other desks",
         [&] {
             a.race->followOtherDesks();
             return std::string("(nothing to tell)");
         }},
    };
    for (const auto& [what, action] : actions) expectToldPlainly(what, action);
    EXPECT_EQ(a.store->deskState().rfind("The hall's server is not answering since ", 0), 0u) << a.store->deskState();

    servertest::startServer();
    EXPECT_TRUE(backWithin(a, std::chrono::seconds(10))) << a.store->deskState();
    EXPECT_TRUE(backWithin(b, std::chrono::seconds(10))) << b.store->deskState();
    EXPECT_EQ(betsOnServer(), before) << "a bet refused while the server was away was kept";
    // JONES-MARY's turn stayed with desk b across the restart: its money is
    // collected there, once, and desk a may not serve her meanwhile.
    EXPECT_NE(a.race->desk().startTurn("JONES-MARY"), "");
    const TurnPayment paid = b.race->desk().payTurn();
    EXPECT_EQ(paid.refusal, "");
    EXPECT_EQ(paid.collect, 5);
    EXPECT_EQ(a.race->desk().startTurn("JONES-MARY"), "");
}

INSTANTIATE_TEST_SUITE_P(KilledOrStopped, ServerGone,
                         ::testing::Values(&servertest::killServer, &servertest::stopServer),
                         [](const ::testing::TestParamInfo<void (*)()>& info) {
                             return info.param == &servertest::killServer ? std::string("Killed")
                                                                          : std::string("Stopped");
                         });

TEST_F(ServerAway, ATurnTakenWhileItsDeskWasAwayIsToldThereAndCollectedOnce)
{
    Desk a, b;
    ASSERT_EQ(b.race->desk().startTurn("JONES-MARY"), "");
    ASSERT_EQ(b.race->desk().placeBet(4, Win, 15).outcome, PlacedBet::Outcome::Placed);
    servertest::killServer();
    // The desks' screens ask every second, the server away.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    a.store->takeChanges();
    b.store->takeChanges();
    servertest::startServer();
    // Desk a is back first and serves her: b's unpaid bet is its money to collect.
    ASSERT_TRUE(backWithin(a, std::chrono::seconds(10)));
    ASSERT_EQ(a.race->desk().startTurn("JONES-MARY"), "");
    EXPECT_EQ(a.race->desk().turn().newTotal, 15);
    ASSERT_EQ(a.race->desk().placeBet(3, Win, 5).outcome, PlacedBet::Outcome::Placed);
    // Desk b, back, may neither add to the turn nor collect it.
    ASSERT_TRUE(backWithin(b, std::chrono::seconds(10)));
    const std::vector<std::string> notices = b.store->takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("JONES-MARY is being served at another desk now"), std::string::npos) << notices[0];
    const PlacedBet refused = b.race->desk().placeBet(5, Win, 5);
    EXPECT_EQ(refused.outcome, PlacedBet::Outcome::Refused);
    const TurnPayment notPaid = b.race->desk().payTurn();
    EXPECT_TRUE(notPaid.turnGone);
    EXPECT_EQ(notPaid.collect, 0);
    // She is asked for $20 once: $15 left at b and $5 at a.
    EXPECT_EQ(a.race->desk().payTurn().collect, 20);
    EXPECT_EQ(betsOnServer(), 2000);
}

// A desk frozen mid-turn (a laptop suspended: no screen asks the server
// anything) has its session ended; another desk serves the bettor and
// collects the turn. Woken, the frozen desk collects nothing and says why,
// though its old lock is free to take again.
TEST_F(ServerAway, AFrozenDeskWakingAfterItsTurnWasCollectedElsewhereCollectsNothing)
{
    Desk a, b;
    ASSERT_EQ(b.race->desk().startTurn("JONES-MARY"), "");
    ASSERT_EQ(b.race->desk().placeBet(4, Win, 15).outcome, PlacedBet::Outcome::Placed);
    {
        PGconn* conn = PQconnectdb(std::getenv("STRIDEMARK_TEST_SERVER_OWNER"));
        PGresult* r = PQexec(conn, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                   "WHERE usename = 'stridemark_desk' AND pid <> pg_backend_pid()");
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK);
        PQclear(r);
        PQfinish(conn);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(backWithin(a, std::chrono::seconds(10)));
    ASSERT_EQ(a.race->desk().startTurn("JONES-MARY"), "");
    EXPECT_EQ(a.race->desk().turn().newTotal, 15);
    ASSERT_EQ(a.race->desk().placeBet(3, Win, 5).outcome, PlacedBet::Outcome::Placed);
    EXPECT_EQ(a.race->desk().payTurn().collect, 20);
    // Desk b wakes: straight to PAY FOR NEW BETS, nothing asked before.
    const TurnPayment notPaid = b.race->desk().payTurn();
    EXPECT_TRUE(notPaid.turnGone) << notPaid.refusal;
    EXPECT_EQ(notPaid.collect, 0);
    EXPECT_EQ(betsOnServer(), 2000);
    // Her next turn, at either desk, starts with nothing left to collect.
    ASSERT_EQ(a.race->desk().startTurn("JONES-MARY"), "");
    EXPECT_EQ(a.race->desk().turn().newTotal, 0);
}

// A desk whose power or cable goes sends nothing more: the server ends its
// session and its bettor is free at another desk within 30 seconds; a desk
// that keeps answering (its screens ask every second) keeps its bettor.
TEST_F(ServerAway, ASilentDeskLetsItsBettorGoWithinThirtySeconds)
{
    Desk silent, answering, other;
    ASSERT_EQ(silent.race->desk().startTurn("JONES-MARY"), "");
    ASSERT_EQ(silent.race->desk().placeBet(4, Win, 5).outcome, PlacedBet::Outcome::Placed);
    ASSERT_EQ(answering.race->desk().startTurn("SMITH-JOHN"), "");
    ASSERT_EQ(answering.race->desk().placeBet(3, Win, 5).outcome, PlacedBet::Outcome::Placed);
    const auto went = Clock::now();
    bool free = false;
    while (!free && Clock::now() - went < std::chrono::seconds(30)) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        answering.store->takeChanges();
        free = other.race->desk().startTurn("JONES-MARY").empty();
    }
    EXPECT_TRUE(free) << "the silent desk still holds its bettor after 30 seconds";
    EXPECT_EQ(other.race->desk().turn().newTotal, 5) << "the silent desk's unpaid bet is not offered";
    EXPECT_NE(other.race->desk().startTurn("SMITH-JOHN"), "") << "a desk that answers lost its bettor";
}

// The desks' address without the certificate named in it: the desk keeps
// the server's own at its first connection.
std::string withoutCertificate()
{
    std::string address = server();
    address.erase(address.find("&sslmode=verify-ca"));
    return address;
}

// The value of one parameter of the address (name=...).
std::string addressOption(const std::string& address, const std::string& name)
{
    const auto at = address.find(name + "=") + name.size() + 1;
    return address.substr(at, address.find('&', at) - at);
}

// The address with one of its parameters (name=...) given another value.
std::string withParameter(std::string address, const std::string& name, const std::string& value)
{
    const auto at = address.find(name + "=") + name.size() + 1;
    return address.replace(at, address.find('&', at) - at, value);
}

TEST_F(ServerAway, ADeskTrustsTheCertificateItKeptAndNoOther)
{
    TempFolder desk;
    const std::string trust = desk.path() + "hall-servers";
    {
        PgNightStore first(withoutCertificate(), "first", trust);
        EXPECT_NE(first.deskState().find(first.fingerprint().substr(0, 23)), std::string::npos);
    }
    const std::string kept = readWholeFile(trust);
    ASSERT_NE(kept.find(":"), std::string::npos);
    EXPECT_NO_THROW(PgNightStore(withoutCertificate(), "again", trust));
    EXPECT_EQ(readWholeFile(trust), kept) << "a server trusted already was kept twice";

    // Another server at the same address (a stranger, or the server made
    // again): refused, whatever else the address says, a certificate the
    // library checks (verify-ca) included.
    desk.write("hall-servers", kept.substr(0, kept.find(' ')) + " 00:11:22:33\n");
    const struct {
        const char* what;
        std::string address;
    } strangers[] = {
        {"the address as printed", withoutCertificate()},
        {"a name holding sslrootcert", withoutCertificate() + "&application_name=sslrootcert"},
        {"a certificate named but not checked", withoutCertificate() + "&sslmode=require&sslrootcert=" +
                                                    addressOption(server(), "sslrootcert")},
        {"a certificate checked by the library", server()},
    };
    for (const auto& c : strangers) {
        try {
            PgNightStore stranger(c.address, "stranger", trust);
            ADD_FAILURE() << "a server with another certificate was trusted: " << c.what;
        } catch (const FileError& e) {
            EXPECT_NE(e.description.find("certificate other than the one this desk trusted"), std::string::npos)
                << c.what << ": " << e.description;
        }
    }

    // A certificate given to the desk that the server no longer shows (the
    // server made again): not trusted, and said so, never "not answering".
    TempFolder other;
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=stranger -days 1 -keyout " +
                           other.path() + "key -out " + other.path() + "crt 2>/dev/null")
                              .c_str()),
              0);
    try {
        PgNightStore given(withParameter(server(), "sslrootcert", other.path() + "crt"), "given", "");
        ADD_FAILURE() << "a server showing another certificate than the one given was trusted";
    } catch (const FileError& e) {
        EXPECT_NE(e.description.find("does not trust the hall's server"), std::string::npos) << e.description;
        EXPECT_NE(e.description.find("give this desk the new certificate"), std::string::npos) << e.description;
    }
}

TEST_F(ServerAway, ADeskIsNeverLetInWithoutEncryptionOrTheDesksPassword)
{
    TempFolder desk;
    desk.write("wrong", "*:*:*:stridemark_desk:not-the-password\n");
    ::chmod((desk.path() + "wrong").c_str(), 0600);
    const std::string address = server();
    // An address asking for less is refused with what to take out of it,
    // before anything is sent.
    for (const auto& [name, value] : {std::pair{"sslmode", "disable"},
                                      {"sslmode", "allow"},
                                      {"sslmode", "prefer"},
                                      {"channel_binding", "disable"},
                                      {"channel_binding", "prefer"}}) {
        const std::string asked = std::string(name) + "=" + value;
        try {
            PgNightStore store(withoutCertificate() + "&" + asked, "desk");
            ADD_FAILURE() << "a desk went on with an address asking for " << asked;
        } catch (const FileError& e) {
            EXPECT_EQ(e.code, errc::PermissionDenied) << asked;
            EXPECT_NE(e.description.find("asks for " + asked), std::string::npos) << e.description;
            EXPECT_NE(e.description.find("Take " + asked + " out of the address"), std::string::npos)
                << e.description;
        }
    }
    const struct {
        const char* what;
        std::string address;
        int code;
        const char* said;
    } cases[] = {
        {"without a password", withParameter(address, "passfile", desk.path() + "none"), errc::ServerPassword,
         "asks for the desks' password"},
        {"with a wrong password", withParameter(address, "passfile", desk.path() + "wrong"), errc::ServerPassword,
         "did not take the password"},
    };
    for (const auto& c : cases) {
        try {
            PgNightStore store(c.address, "desk");
            ADD_FAILURE() << "a desk was let in " << c.what;
        } catch (const FileError& e) {
            EXPECT_EQ(e.code, c.code) << c.what << ": " << e.description;
            EXPECT_NE(e.description.find(c.said), std::string::npos) << c.what << ": " << e.description;
        }
    }
}

// A night moved onto the server numbers its receipts on from its own last
// one, and carries the count back when exported.
TEST_F(ServerAway, ReceiptNumbersGoOnFromTheNightMovedInAndComeBackWithIt)
{
    TempFolder files;
    files.write("Horses", racetest::card());
    files.write("Bettors", "1,\"SMITH-JOHN\"\r\n");
    files.write("Receipts", "57\r\n");
    Desk a;
    ASSERT_EQ(a.race->moveNightFrom(files.path()), "");
    ASSERT_EQ(a.race->desk().startTurn("SMITH-JOHN"), "");
    ASSERT_EQ(a.race->desk().placeBet(3, Win, 5).outcome, PlacedBet::Outcome::Placed);
    const TurnPayment paid = a.race->desk().payTurn();
    ASSERT_EQ(paid.refusal, "");
    bool numbered = false;
    for (const std::string& line : paid.receipt) numbered = numbered || line.find("58") != std::string::npos;
    EXPECT_TRUE(numbered) << "the receipt after a night with 57 is not number 58";
    TempFolder exported;
    a.race->exportNight(exported.path());
    EXPECT_EQ(exported.read("Receipts"), "58\r\n");
}

} // namespace
} // namespace stridemark
