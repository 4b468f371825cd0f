// The connection to the hall's server: connecting (encrypted, the
// certificate checked), statements sent prepared, transactions run again
// when the server rolled them back for another's sake, and what a lost
// server or a refusal is told as.

#include "stores/server/pgconnection.h"

#include "core/datafiles.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <sstream>
#include <string_view>

namespace stridemark {

namespace {

bool verifiedByLibrary(const std::string& sslmode)
{
    return sslmode == "verify-ca" || sslmode == "verify-full";
}

} // namespace
namespace pg {

std::string randomToken()
{
    std::random_device random;
    char text[32];
    std::snprintf(text, sizeof text, "%08x%08x", static_cast<unsigned>(random()), static_cast<unsigned>(random()));
    return text;
}

std::string hostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "desk";
    return name;
}

std::string deskNameOf(const std::string& login)
{
    const std::string own = "stridemark_desk_";
    if (login.rfind(own, 0) != 0) return {};
    std::string name = login.substr(own.size());
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

std::string addressOption(const std::string& address, const char* keyword)
{
    std::string value;
    if (PQconninfoOption* options = PQconninfoParse(address.c_str(), nullptr)) {
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (std::string_view(o->keyword) == keyword && o->val) value = o->val;
        PQconninfoFree(options);
    }
    return value;
}

std::string clockTime(std::chrono::system_clock::time_point at)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    char text[16] = "";
    if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

void replaceFile(const std::string& path, const std::string& text)
{
    const std::string beside = path + ".new";
    if (fileExists(beside)) deleteFile(beside);
    appendToFile(beside, text);
    renameFile(beside, path);
}

} // namespace pg

using namespace pg;

std::string PgNightStore::Connection::lastError() const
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

void PgNightStore::Connection::connect()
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
        // Encryption and channel binding come after it and win: no text of
        // an address turns them off. A certificate chain checked by the
        // library (verify-ca, verify-full) is kept as asked.
        const std::string sslmode = verifiedByLibrary(addressOption(conninfo, "sslmode")) ?
                                        addressOption(conninfo, "sslmode") :
                                        std::string("require");
        const char* keys[] = {"connect_timeout",
                              "keepalives",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              "application_name",
                              "dbname",
                              "sslmode",
                              "channel_binding",
                              nullptr};
        const char* values[] = {"2",        "1", "5", "2", "2", "6000", "stridemark", conninfo.c_str(),
                                sslmode.c_str(), "require", nullptr};
        conn = PQconnectdbParams(keys, values, 1);
    }
    if (!connected()) {
        markLost();
        // A certificate the library checked against the one given, and
        // refused: the server is not the one trusted, not away.
        if (const std::string said = lastError(); said.find("certificate verify failed") != std::string::npos) {
            const std::string server = std::string(PQhost(conn) ? PQhost(conn) : "") + ":" +
                                       (PQport(conn) ? PQport(conn) : "");
            PQfinish(conn);
            conn = nullptr;
            throw Untrusted{{"", "the server at " + server +
                                     " shows a certificate other than the one this desk was given (" + said +
                                     "). It may not be the hall's server: nothing was sent to it. If the organiser "
                                     "made the server again, give this desk the new certificate (its server.crt)."}};
        }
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

void PgNightStore::Connection::checkCertificate()
{
    // On every connection, whatever the address says: a chain the library
    // checked against a certificate given (verify-ca) is checked here too.
    if (trustFile.empty()) return;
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

std::string PgNightStore::Connection::peerFingerprint() const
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

void PgNightStore::Connection::markLost()
{
    dropHeld();
    if (away) return;
    away = true;
    lostAt = std::chrono::system_clock::now();
}

void PgNightStore::Connection::checkSchema()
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

void PgNightStore::Connection::rollback()
{
    depth = 0;
    if (connected() && PQtransactionStatus(conn) != PQTRANS_IDLE) PQclear(PQexec(conn, "ROLLBACK"));
}

PgNightStore::Connection::Result PgNightStore::Connection::check(PGresult* r)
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

PgNightStore::Connection::Result PgNightStore::Connection::execValues(const std::string& sql, const std::vector<const char*>& values)
{
    // Anything but a held read may change what the held reads answered.
    if (!looking) dropHeld();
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

PgNightStore::Connection::Result PgNightStore::Connection::sendValues(const std::string& sql, const std::vector<const char*>& values)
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

PgNightStore::Connection::Result PgNightStore::Connection::read(const std::string& sql, const Params& params)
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

PgNightStore::Connection::Result PgNightStore::Connection::look(const std::string& sql, const Params& params)
{
    std::string key = sql;
    for (const std::string& p : params) key += '\0' + p;
    if (holding > 0)
        if (const auto found = held.find(key); found != held.end())
            return Result(PQcopyResult(found->second, PG_COPYRES_ATTRS | PG_COPYRES_TUPLES));
    looking = true;
    try {
        Result result = read(sql, params);
        looking = false;
        if (holding > 0) held[key] = PQcopyResult(result.r, PG_COPYRES_ATTRS | PG_COPYRES_TUPLES);
        return result;
    } catch (...) {
        looking = false;
        dropHeld();
        throw;
    }
}

void PgNightStore::Connection::collect()
{
    if (!conn) return;
    if (!PQconsumeInput(conn) || !connected()) markLost();
    while (PGnotify* n = PQnotifies(conn)) {
        // A desk's own changes are already on its screens.
        if (n->be_pid != PQbackendPID(conn)) changed.insert(n->extra ? n->extra : "");
        PQfreemem(n);
    }
}

} // namespace stridemark
