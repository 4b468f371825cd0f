#pragma once

// What the parts of PgMoneyStore share: the connection to the hall's server
// with its statements, and the helpers that turn what the server says into
// what the operator is told. Private to the database store.

#include "race/server/pgmoneystore.h"

#include "race/racebook.h"

#include "core/filechannels.h"
#include "core/fileerror.h"

#include <libpq-fe.h>

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <random>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace stridemark {
namespace pg {

// The version of the night's tables this program works with. The tables are
// made and brought up to date by the organiser's command (stridemark-server
// start), never by a desk: a desk only checks that they are this version.
inline constexpr int NightSchemaVersion = 2;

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
// The connection is gone: nothing that was sent is known to have been kept.
struct Lost {
    std::string message;
};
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

inline std::string randomToken()
{
    std::random_device random;
    char text[32];
    std::snprintf(text, sizeof text, "%08x%08x", static_cast<unsigned>(random()), static_cast<unsigned>(random()));
    return text;
}

inline std::string hostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "desk";
    return name;
}

[[noreturn]] inline void lostServer(const std::string& what, const std::string& server, const std::string& why)
{
    throw FileError(errc::ServerLost, "The server of the night (" + server + ") cannot be reached: " + what +
                                          " Stridemark connects again by itself at the next action. (" + why + ")");
}

// The file written beside and renamed over the old one.
inline void replaceFile(const std::string& path, const std::string& text)
{
    const std::string beside = path + ".new";
    if (fileExists(beside)) deleteFile(beside);
    appendToFile(beside, text);
    renameFile(beside, path);
}

} // namespace pg

using namespace pg;

struct PgMoneyStore::Connection {
    std::string conninfo;
    PGconn* conn = nullptr;
    bool schemaChecked = false;
    // The tables other desks changed since last asked, as their notices name them.
    std::set<std::string> changed;
    std::set<int> turnsHeld;
    // The statements this session has prepared, by their text: a statement
    // is parsed and planned by the server once per connection, not at every
    // bet.
    std::map<std::string, std::string> prepared;
    std::chrono::steady_clock::time_point quietUntil{};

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
    std::string lastError() const
    {
        const std::string raw = conn ? PQerrorMessage(conn) : "no connection";
        std::string text;
        for (const char c : raw) {
            const bool blank = c == '\n' || c == '\t' || c == ' ';
            if (blank && (text.empty() || text.back() == ' ')) continue;
            text += blank ? ' ' : c;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

    // Connects, or connects again after the server was lost. The session's
    // turn locks went with the old session: they are taken again.
    void connect()
    {
        if (connected()) return;
        // A server that did not answer is not asked again for a moment: a
        // desk whose cable is out answers each step at once, instead of
        // waiting out a connection attempt for every read an action makes.
        const auto now = std::chrono::steady_clock::now();
        if (now < quietUntil) throw Lost{lastError()};
        quietUntil = now + std::chrono::seconds(3);
        if (conn) {
            PQreset(conn);
            prepared.clear(); // they went with the old session
        } else {
            // The desk's own address comes last and wins over these:
            // give up on a silent server within seconds, not minutes.
            const char* keys[] = {"connect_timeout",     "keepalives",       "keepalives_idle",
                                  "keepalives_interval", "keepalives_count", "tcp_user_timeout",
                                  "application_name",    "dbname",           nullptr};
            const char* values[] = {"2", "1", "5", "2", "2", "6000", "stridemark", conninfo.c_str(), nullptr};
            conn = PQconnectdbParams(keys, values, 1);
        }
        if (!connected()) throw Lost{lastError()};
        quietUntil = {};
        PQsetNoticeReceiver(
            conn, [](void*, const PGresult*) {}, nullptr);
        if (!schemaChecked) {
            checkSchema();
            schemaChecked = true;
        }
        simple("LISTEN stridemark");
        for (const int bettor : turnsHeld)
            exec("SELECT pg_try_advisory_lock($1, $2)", {number(TurnLocks), number(bettor)});
    }

    // The night's tables are there, and of the version this program knows.
    void checkSchema()
    {
        int version = 0;
        try {
            const Result r = simple("SELECT version FROM schema_version");
            if (r.rows() == 1) version = toInt(r.at(0, 0));
        } catch (const Refused& e) {
            if (e.sqlstate != UndefinedTable) throw;
        }
        if (version == NightSchemaVersion) return;
        throw NotReady{version == 0 ? std::string("it holds no night's tables yet")
                                    : "its night's tables are of version " + std::to_string(version) +
                                          ", this desk works with version " + std::to_string(NightSchemaVersion)};
    }

    // Runs the steps as one transaction, unless one is open already (the
    // steps are then part of it).
    template <typename Steps> auto inTransaction(Steps&& steps)
    {
        if (PQtransactionStatus(conn) != PQTRANS_IDLE) return steps();
        exec("BEGIN");
        try {
            auto result = steps();
            exec("COMMIT");
            return result;
        } catch (...) {
            if (connected()) PQclear(PQexec(conn, "ROLLBACK"));
            throw;
        }
    }

    Result check(PGresult* r)
    {
        Result result(r);
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
        if (!connected()) throw Lost{lastError()};
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const char* message = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        throw Refused{state ? state : "", message ? message : lastError()};
    }

    Result simple(const char* sql) { return check(PQexec(conn, sql)); }

    Result exec(const std::string& sql, const Params& params = {})
    {
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const std::string& p : params) values.push_back(p.c_str());
        return execValues(sql, values);
    }

    // A null pointer among the values is SQL NULL.
    Result execValues(const std::string& sql, const std::vector<const char*>& values)
    {
        if (values.empty()) return check(PQexecParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
        auto statement = prepared.find(sql);
        if (statement == prepared.end()) {
            const std::string name = "stridemark_" + std::to_string(prepared.size() + 1);
            check(PQprepare(conn, name.c_str(), sql.c_str(), 0, nullptr));
            statement = prepared.emplace(sql, name).first;
        }
        return check(PQexecPrepared(conn, statement->second.c_str(), static_cast<int>(values.size()), values.data(),
                                    nullptr, nullptr, 0));
    }

    // A read that may be sent again: once more on a new connection when the
    // old one was lost.
    Result read(const std::string& sql, const Params& params = {})
    {
        connect();
        try {
            return exec(sql, params);
        } catch (const Lost&) {
            connect();
            return exec(sql, params);
        }
    }

    void collect()
    {
        if (!conn) return;
        PQconsumeInput(conn);
        while (PGnotify* n = PQnotifies(conn)) {
            // A desk's own changes are already on its screens.
            if (n->be_pid != PQbackendPID(conn)) changed.insert(n->extra ? n->extra : "");
            PQfreemem(n);
        }
    }
};

namespace pg {

// A bet of a row whose columns are bettor, post, code and amount in cents.
template <typename Rows> BetRecord betOf(const Rows& r, int i)
{
    return {toInt(r.at(i, 0)), toInt(r.at(i, 1)), toInt(r.at(i, 2)), fromCents(std::stoll(r.at(i, 3)))};
}

// A step of talking to the server: a lost server and a refusal become the
// failure the operator is shown (what was not done, what was refused).
template <typename Step> auto talking(const PgMoneyStore& store, const char* notDone, const char* refused, Step&& step)
{
    try {
        return step();
    } catch (const Lost& e) {
        lostServer(notDone, store.serverName(), e.message);
    } catch (const Refused& e) {
        throw FileError(errc::PermissionDenied,
                        std::string("The server of the night refused ") + refused + ": " + e.message);
    }
}

template <typename Step> auto reading(const PgMoneyStore& store, Step&& step)
{
    return talking(store, "nothing could be read.", "a read", std::forward<Step>(step));
}

} // namespace pg
} // namespace stridemark
