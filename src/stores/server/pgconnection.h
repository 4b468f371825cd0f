#pragma once

// What the parts of PgMoneyStore share: the connection to the hall's server
// with its statements, and the helpers that turn what the server says into
// what the operator is told. Private to the database store.

#include "stores/server/pgmoneystore.h"

#include "race/racebook.h"

#include "core/filechannels.h"
#include "core/fileerror.h"

#include <libpq-fe.h>

#include <array>
#include <charconv>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace stridemark {
namespace pg {

// The version of the night's tables this program works with. The tables are
// made and brought up to date by the organiser's command (stridemark-server
// start), never by a desk: a desk only checks that they are this version.
inline constexpr int NightSchemaVersion = 5;

// The lock space of the bettors' turns.
inline constexpr int TurnLocks = 74140002;
// The lock of the shared files: one change at a time across the desks.
inline constexpr int FilesLock = 74140003;

inline const char* const UndefinedTable = "42P01";

// The server answered, and refused (a constraint, a bad statement).
struct Refused {
    std::string sqlstate;
    std::string message;
};
// The server rolled the transaction back to let another go first (a
// deadlock, a serialization failure): nothing of it was kept, and the whole
// transaction may be sent again.
struct Busy : Refused {};
inline bool busy(const char* sqlstate)
{
    return sqlstate && (std::string_view(sqlstate) == "40P01" || std::string_view(sqlstate) == "40001");
}
// The connection is gone: nothing that was sent is known to have been kept.
struct Lost {
    std::string message;
    // Not gone, never made: the server asked for a password this desk does
    // not have, or did not take the one it has.
    enum class Password { Fine, Missing, Wrong } password = Password::Fine;
};
// The server is not the one this desk trusted (its certificate changed), or
// would talk in clear: nothing was sent to it.
struct Untrusted : Refused {};
// The server has no night's tables of this program's version.
struct NotReady {
    std::string why;
};

using Params = std::vector<std::string>;

inline std::string number(int n)
{
    return std::to_string(n);
}

inline std::string number(long long n)
{
    return std::to_string(n);
}

inline double toDouble(const char* text)
{
    double d = 0;
    const std::string_view s(text);
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}

inline int toInt(const char* text)
{
    return static_cast<int>(toDouble(text));
}

// A PostgreSQL array literal of the numbers: {1,2,3}.
template <typename T, typename Get> std::string arrayOf(const std::vector<T>& items, Get get)
{
    std::string text = "{";
    for (const T& item : items) {
        if (text.size() > 1) text += ',';
        text += number(get(item));
    }
    return text + "}";
}

std::string randomToken();

std::string hostName();

// What the operator is told when the server does not answer: what was not
// done, and that the desk keeps trying by itself (the state line says since
// when; the library's own words tell the operator nothing).
[[noreturn]] inline void lostServer(const std::string& what)
{
    throw FileError(errc::ServerLost,
                    "The hall's server is not answering: " + what + " Trying again every few seconds.");
}

// The time of day of a moment, as the operator reads it (21:04).
std::string clockTime(std::chrono::system_clock::time_point at);

// The file written beside and renamed over the old one.
void replaceFile(const std::string& path, const std::string& text);

} // namespace pg

struct PgMoneyStore::Connection {
    std::string conninfo;
    // Where the fingerprints of the servers this desk trusts are kept (one
    // line each: HOST:PORT SHA256); empty: the address alone decides (a
    // certificate named in it, sslrootcert=, is checked by the library).
    std::string trustFile;
    PGconn* conn = nullptr;
    bool schemaChecked = false;
    // The tables other desks changed since last asked, as their notices name them.
    std::set<std::string> changed;
    std::set<int> turnsHeld;
    static constexpr std::array<const char*, 5> AllTables{"race_in_progress", "bets", "results", "payments",
                                                          "shared_files"};
    // The statements this session has prepared, by their text: a statement
    // is parsed and planned by the server once per connection, not at every
    // bet.
    std::map<std::string, std::string> prepared;
    std::chrono::steady_clock::time_point quietUntil{};
    // This desk's own transactions open now: while one is, a lost
    // connection is never made again (the rest of the transaction would run
    // without its locks, statement by statement).
    int depth = 0;
    // When the server stopped answering (the time of day, for the operator),
    // and whether the desk has been away since it last connected.
    std::chrono::system_clock::time_point lostAt{};
    bool away = false;
    std::chrono::steady_clock::time_point lastSent{};
    // Bets sent whose answer was lost with the connection: their batch, and
    // how the operator knows them. Looked for at the next connection.
    std::vector<std::pair<std::string, std::string>> unanswered;
    std::vector<std::string> notices;
    std::string night;

    struct Result {
        PGresult* r = nullptr;
        explicit Result(PGresult* p) : r(p) {}
        Result(Result&& o) noexcept : r(o.r) { o.r = nullptr; }
        Result(const Result&) = delete;
        ~Result() { PQclear(r); }
        int rows() const { return PQntuples(r); }
        const char* at(int row, int column) const { return PQgetvalue(r, row, column); }
        bool null(int row, int column) const { return PQgetisnull(r, row, column) != 0; }
        long long affected() const
        {
            const char* n = PQcmdTuples(r);
            return n && *n ? std::stoll(n) : 0;
        }
    };

    ~Connection() { PQfinish(conn); }

    bool connected() const { return conn && PQstatus(conn) == CONNECTION_OK; }

    // The library's message on one line: it breaks its lines and indents them.
    std::string lastError() const;

    // Connects, or connects again after the server was lost. The session's
    // turn locks went with the old session: they are taken again.
    void connect();

    // The server's certificate is the one this desk kept at its first
    // connection to that address (kept now when it is the first).
    void checkCertificate();

    std::string peerFingerprint() const;

    std::string fingerprint() const { return connected() ? peerFingerprint() : std::string(); }

    void markLost();

    // The night's tables are there, and of the version this program knows.
    void checkSchema();

    // Runs the steps as one transaction, unless one is open already (the
    // steps are then part of it).
    // A transaction the server rolled back for another's sake is run again
    // whole, a few times; a lost connection ends it (never made again inside).
    template <typename Steps> auto inTransaction(Steps&& steps)
    {
        if (depth > 0) return steps();
        for (int attempt = 1;; ++attempt) {
            exec("BEGIN");
            ++depth;
            try {
                auto result = steps();
                exec("COMMIT");
                --depth;
                return result;
            } catch (const pg::Busy&) {
                rollback();
                if (attempt == BusyAttempts) throw;
                pause(attempt);
            } catch (...) {
                rollback();
                throw;
            }
        }
    }

    void rollback();

    static constexpr int BusyAttempts = 5;
    static void pause(int attempt) { std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt)); }

    Result check(PGresult* r);

    Result simple(const char* sql) { return check(PQexec(conn, sql)); }

    Result exec(const std::string& sql, const pg::Params& params = {})
    {
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const std::string& p : params) values.push_back(p.c_str());
        return execValues(sql, values);
    }

    // A null pointer among the values is SQL NULL.
    Result execValues(const std::string& sql, const std::vector<const char*>& values);

    Result sendValues(const std::string& sql, const std::vector<const char*>& values);

    // A read that may be sent again: once more on a new connection when the
    // old one was lost.
    Result read(const std::string& sql, const pg::Params& params = {});

    void collect();
};

namespace pg {

// bytea's text form: \x followed by two hex digits a byte.
inline std::string bytesOf(const char* hex)
{
    std::string bytes;
    if (hex[0] != '\\' || hex[1] != 'x') return bytes;
    auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (const char* p = hex + 2; p[0] && p[1]; p += 2) bytes += static_cast<char>(value(p[0]) * 16 + value(p[1]));
    return bytes;
}

// A bet of a row whose columns are bettor, post, code and amount in cents.
template <typename Rows> BetRecord betOf(const Rows& r, int i)
{
    return {toInt(r.at(i, 0)), toInt(r.at(i, 1)), toInt(r.at(i, 2)), fromCents(std::stoll(r.at(i, 3)))};
}

// A step of talking to the server: a lost server and a refusal become the
// failure the operator is shown (what was not done, what was refused).
template <typename Step> auto talking(const char* notDone, const char* refused, Step&& step)
{
    try {
        return step();
    } catch (const Lost&) {
        lostServer(notDone);
    } catch (const Refused& e) {
        throw FileError(errc::PermissionDenied,
                        std::string("The server of the night refused ") + refused + ": " + e.message);
    }
}

template <typename Step> auto reading(Step&& step)
{
    return talking("nothing could be read.", "a read", std::forward<Step>(step));
}

} // namespace pg
} // namespace stridemark
