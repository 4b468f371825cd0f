#pragma once

// What the parts of PgNightStore share: the connection to the hall's server
// with its statements and transactions. Private to the database store; the
// values it sends and reads are in pgvalues.h.

#include "stores/server/pgnightstore.h"
#include "stores/server/pgvalues.h"

#include "night/racebook.h"

#include "core/filechannels.h"
#include "core/fileerror.h"

#include <libpq-fe.h>

#include <array>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace stridemark {


struct PgNightStore::Connection {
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
    static constexpr std::array<const char*, 8> AllTables{"race_in_progress", "bets",   "results",   "payments",
                                                          "card_posts",       "roster", "scratches", "races"};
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

    ~Connection()
    {
        dropHeld();
        PQfinish(conn);
    }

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
    // A read of the night's rows that changes nothing (no sequence, no
    // lock): while reads are held (a desk's start), the same statement is
    // answered from its first answer, until this desk sends anything else.
    Result look(const std::string& sql, const pg::Params& params = {});
    int holding = 0;
    std::map<std::string, PGresult*> held;
    bool looking = false;
    void dropHeld()
    {
        for (auto& [key, result] : held) PQclear(result);
        held.clear();
    }

    void collect();
};

} // namespace stridemark
