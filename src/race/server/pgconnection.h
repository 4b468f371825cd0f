#pragma once

// What the parts of PgMoneyStore share: the connection to the hall's server
// with its statements, and the helpers that turn what the server says into
// what the operator is told. Private to the database store.

#include "race/server/pgmoneystore.h"

#include "race/racebook.h"

#include "core/filechannels.h"
#include "core/fileerror.h"

#include <libpq-fe.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <random>
#include <map>
#include <set>
#include <sstream>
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

// What the operator is told when the server does not answer: what was not
// done, and that the desk keeps trying by itself (the state line says since
// when; the library's own words tell the operator nothing).
[[noreturn]] inline void lostServer(const std::string& what)
{
    throw FileError(errc::ServerLost,
                    "The hall's server is not answering: " + what + " Trying again every few seconds.");
}

// The time of day of a moment, as the operator reads it (21:04).
inline std::string clockTime(std::chrono::system_clock::time_point at)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    char text[16] = "";
    if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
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
        // A server that went away is found before anything is sent: a
        // connection it closed reads as closed without waiting.
        if (connected() && depth == 0) PQconsumeInput(conn);
        if (connected()) return;
        if (depth > 0) throw Lost{"the connection went in the middle of a change, so none of it was kept"};
        if (conn) markLost();
        // A server that did not answer is not asked again for a moment: a
        // desk whose cable is out answers each step at once, instead of
        // waiting out a connection attempt for every read an action makes.
        const auto now = std::chrono::steady_clock::now();
        if (now < quietUntil) {
            markLost();
            throw Lost{lastError()};
        }
        quietUntil = now + std::chrono::seconds(3);
        if (conn) {
            PQreset(conn);
            prepared.clear(); // they went with the old session
        } else {
            // The desk's own address comes last and wins over these:
            // give up on a silent server within seconds, not minutes.
            // Encrypted, and the password proven over the encrypted line
            // only (channel binding): a desk never talks to the hall in clear.
            const char* keys[] = {"connect_timeout",
                                  "keepalives",
                                  "keepalives_idle",
                                  "keepalives_interval",
                                  "keepalives_count",
                                  "tcp_user_timeout",
                                  "sslmode",
                                  "channel_binding",
                                  "application_name",
                                  "dbname",
                                  nullptr};
            const char* values[] = {
                "2", "1", "5", "2", "2", "6000", "require", "require", "stridemark", conninfo.c_str(), nullptr};
            conn = PQconnectdbParams(keys, values, 1);
        }
        if (!connected()) {
            markLost();
            Lost lost{lastError()};
            if (PQconnectionNeedsPassword(conn))
                lost.password = Lost::Password::Missing;
            else if (PQconnectionUsedPassword(conn))
                lost.password = Lost::Password::Wrong;
            throw lost;
        }
        if (!PQsslInUse(conn)) {
            PQfinish(conn);
            conn = nullptr;
            throw Untrusted{{"", "the server answered without encryption, and a desk sends the night only encrypted. "
                                 "Start the server with stridemark-server start FOLDER, which turns encryption on."}};
        }
        checkCertificate();
        quietUntil = {};
        PQsetNoticeReceiver(
            conn, [](void*, const PGresult*) {}, nullptr);
        if (!schemaChecked) {
            checkSchema();
            schemaChecked = true;
        }
        simple("LISTEN stridemark");
        // A turn is this desk's only while its lock is: one another desk
        // took while this one was away is that desk's now.
        for (auto bettor = turnsHeld.begin(); bettor != turnsHeld.end();) {
            const bool held =
                std::string_view(
                    exec("SELECT pg_try_advisory_lock($1, $2)", {number(TurnLocks), number(*bettor)}).at(0, 0)) == "t";
            if (held) {
                ++bettor;
            } else {
                const Result name = exec("SELECT name FROM turns WHERE bettor = $1", {number(*bettor)});
                notices.push_back((name.rows() == 1 ? std::string(name.at(0, 0)) : "Bettor " + number(*bettor)) +
                                  " is being served at another desk now: this desk's turn went while the hall's "
                                  "server was not answering. The turn's bets stay in the race and are paid for at "
                                  "that desk.");
                bettor = turnsHeld.erase(bettor);
            }
        }
        for (const auto& [batch, what] : unanswered) {
            const bool kept =
                std::string_view(exec("SELECT count(*) > 0 FROM bets WHERE batch = $1", {batch}).at(0, 0)) == "t";
            notices.push_back(what + (kept ? " was taken after all: it is in the race and in the bettor's list."
                                           : " was not taken: place it again if the bettor still wants it."));
        }
        unanswered.clear();
        const Result identity = simple("SELECT identity FROM night");
        if (identity.rows() == 1) night = identity.at(0, 0);
        if (away) {
            // What the other desks announced while this one was away was
            // never heard: every table is read again.
            changed.insert(AllTables.begin(), AllTables.end());
            away = false;
        }
    }

    // The server's certificate is the one this desk kept at its first
    // connection to that address (kept now when it is the first).
    void checkCertificate()
    {
        if (trustFile.empty() || conninfo.find("sslrootcert") != std::string::npos) return;
        const std::string shown = peerFingerprint();
        const std::string server = std::string(PQhost(conn)) + ":" + PQport(conn);
        std::string kept;
        if (fileExists(trustFile)) {
            std::istringstream lines(readWholeFile(trustFile));
            std::string name, print;
            while (lines >> name >> print)
                if (name == server) kept = print;
        }
        if (kept == shown) return;
        if (kept.empty() && !shown.empty()) {
            appendToFile(trustFile, server + " " + shown + "\n");
            return;
        }
        PQfinish(conn);
        conn = nullptr;
        throw Untrusted{
            {"", "the server at " + server +
                     " shows a certificate other than the one this desk trusted "
                     "(it shows SHA256 " +
                     shown + "; this desk trusted SHA256 " + kept +
                     "). It may not be the hall's server: nothing was sent to it. If the organiser made the "
                     "server again, compare the fingerprint stridemark-server prints, then remove the line of " +
                     server + " from " + trustFile + " and start the desk again."}};
    }

    std::string peerFingerprint() const
    {
        auto* ssl = static_cast<SSL*>(PQsslStruct(conn, "OpenSSL"));
        X509* certificate = ssl ? SSL_get1_peer_certificate(ssl) : nullptr;
        if (!certificate) return {};
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        X509_digest(certificate, EVP_sha256(), digest, &length);
        X509_free(certificate);
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, i ? ":%02X" : "%02X", digest[i]);
            text += hex;
        }
        return text;
    }

    std::string fingerprint() const { return connected() ? peerFingerprint() : std::string(); }

    void markLost()
    {
        if (away) return;
        away = true;
        lostAt = std::chrono::system_clock::now();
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
            } catch (const Busy&) {
                rollback();
                if (attempt == BusyAttempts) throw;
                pause(attempt);
            } catch (...) {
                rollback();
                throw;
            }
        }
    }

    void rollback()
    {
        depth = 0;
        if (connected() && PQtransactionStatus(conn) != PQTRANS_IDLE) PQclear(PQexec(conn, "ROLLBACK"));
    }

    static constexpr int BusyAttempts = 5;
    static void pause(int attempt) { std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt)); }

    Result check(PGresult* r)
    {
        Result result(r);
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
        if (!connected()) {
            markLost();
            throw Lost{lastError()};
        }
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const char* message = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        if (busy(state)) throw Busy{{state, message ? message : lastError()}};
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
        // A statement of its own is a transaction of its own: rolled back
        // for another's sake, it is sent again.
        for (int attempt = 1;; ++attempt) {
            try {
                return sendValues(sql, values);
            } catch (const Busy&) {
                if (depth > 0 || attempt == BusyAttempts || PQtransactionStatus(conn) != PQTRANS_IDLE) throw;
                pause(attempt);
            }
        }
    }

    Result sendValues(const std::string& sql, const std::vector<const char*>& values)
    {
        lastSent = std::chrono::steady_clock::now();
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
            if (depth > 0) throw;
            connect();
            return exec(sql, params);
        }
    }

    void collect()
    {
        if (!conn) return;
        if (!PQconsumeInput(conn) || !connected()) markLost();
        while (PGnotify* n = PQnotifies(conn)) {
            // A desk's own changes are already on its screens.
            if (n->be_pid != PQbackendPID(conn)) changed.insert(n->extra ? n->extra : "");
            PQfreemem(n);
        }
    }
};

namespace pg {

// A bet of a row whose columns are bettor, post, code and amount in cents.
// bytea's text form: \x followed by two hex digits a byte.
inline std::string bytesOf(const char* hex)
{
    std::string bytes;
    if (hex[0] != '\\' || hex[1] != 'x') return bytes;
    auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (const char* p = hex + 2; p[0] && p[1]; p += 2) bytes += static_cast<char>(value(p[0]) * 16 + value(p[1]));
    return bytes;
}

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
