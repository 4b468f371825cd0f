#include "stores/server/pgconnection.h"
#include "stores/server/sharednight.h"

#include "night/racebook.h"
#include "desk/readers.h"

#include "core/datafiles.h"
#include "core/money.h"
#include "core/filechannels.h"

#include <poll.h>

#include <algorithm>
#include <ctime>

namespace stridemark {

using namespace pg;

namespace {

std::string betDescription(const std::vector<BetRecord>& bets)
{
    return "The bet of bettor " + std::to_string(bets.front().bettor) + " on post " +
           std::to_string(bets.front().post) + " (" + formatMoney(bets.front().amount, DollarsPlain) + ") sent at " +
           clockTime(std::chrono::system_clock::now());
}

} // namespace

namespace {

// What an address asks for that is less than every desk keeps to (the
// night only encrypted, the password proven over the encrypted line), as it
// is written in the address; empty when it asks for nothing less.
std::string lessAsked(const std::string& address)
{
    const std::string sslmode = addressOption(address, "sslmode");
    if (sslmode == "disable" || sslmode == "allow" || sslmode == "prefer") return "sslmode=" + sslmode;
    const std::string binding = addressOption(address, "channel_binding");
    if (binding == "disable" || binding == "prefer") return "channel_binding=" + binding;
    return {};
}

} // namespace

PgNightStore::PgNightStore(std::string conninfo, std::string desk, std::string trustFile)
    : db_(std::make_unique<Connection>()), desk_(desk.empty() ? hostName() : std::move(desk))
{
    // Refused before anything is sent: the address is not let to lower what
    // a desk keeps to, nor is it quietly raised behind the operator's back.
    if (const std::string asked = lessAsked(conninfo); !asked.empty())
        throw FileError(errc::PermissionDenied,
                        "The address of the hall's server asks for " + asked +
                            ", and a desk talks to the server only encrypted, with the desks' password proven over "
                            "the encrypted line: nothing was sent. Take " + asked +
                            " out of the address and start the desk again.");
    desk_ += ":" + std::to_string(getpid()) + ":" + randomToken();
    db_->conninfo = std::move(conninfo);
    db_->trustFile = std::move(trustFile);
    try {
        db_->connect();
    } catch (const Lost& e) {
        if (e.password == Lost::Password::Missing)
            throw FileError(errc::ServerPassword,
                            "The hall's server (" + serverName() +
                                ") asks for the desks' password, and this desk has none yet. The organiser has it "
                                "in the server's folder, in the file desk-password.");
        if (e.password == Lost::Password::Wrong)
            throw FileError(errc::ServerPassword, "The hall's server (" + serverName() +
                                                      ") did not take the password this desk has: it is not the "
                                                      "desks' password (the file desk-password in the server's "
                                                      "folder), or the server was made again. (" +
                                                      e.message + ")");
        throw FileError(errc::ServerLost, "The server of the night (" + serverName() +
                                              ") cannot be reached: check the address, the network cable and that "
                                              "the hall's server is running (stridemark-server status FOLDER on its "
                                              "computer), then start Stridemark again. (" +
                                              e.message + ")");
    } catch (const Untrusted& e) {
        throw FileError(errc::PermissionDenied, "This desk does not trust the hall's server: " + e.message);
    } catch (const Refused& e) {
        throw FileError(errc::PermissionDenied, "The server of the night refused this desk: " + e.message);
    } catch (const NotReady& e) {
        throw FileError(errc::PermissionDenied,
                        "The server of the night (" + serverName() + ") is not ready for the desks: " + e.why +
                            ". On the server's computer the organiser runs stridemark-server start FOLDER, which "
                            "makes the night's tables and brings them up to date; then start this desk again.");
    }
}

PgNightStore::~PgNightStore() = default;

std::unique_ptr<NightStore> openSharedNight(const std::string& conninfo, const std::string& desk,
                                            const std::string& trustFile)
{
    return std::make_unique<PgNightStore>(conninfo, desk, trustFile);
}

std::string PgNightStore::fingerprint() const
{
    return db_->fingerprint();
}

std::string PgNightStore::serverName() const
{
    if (!db_->conn) return "the server";
    const char* host = PQhost(db_->conn);
    const char* port = PQport(db_->conn);
    return std::string(host ? host : "") + ":" + (port ? port : "");
}

std::optional<RaceInProgress> PgNightStore::raceOnServer() const
{
    return reading([&]() -> std::optional<RaceInProgress> {
        const Connection::Result r = db_->look("SELECT number, stamp, phase FROM race_in_progress WHERE id = 1");
        if (r.rows() == 0) return std::nullopt;
        RaceInProgress race;
        race.race.number = toInt(r.at(0, 0));
        race.race.stamp = r.at(0, 1);
        race.phase = phaseFromName(r.at(0, 2)).value_or(Phase::Betting);
        return race;
    });
}

void PgNightStore::holdReads(bool hold)
{
    db_->holding += hold ? 1 : -1;
    if (db_->holding == 0) db_->dropHeld();
}

std::optional<RaceInProgress> PgNightStore::readRaceInProgress() const
{
    return raceOnServer();
}

std::string PgNightStore::nightIdentity() const
{
    return reading([&] {
        const Connection::Result r = db_->look("SELECT identity FROM night");
        return r.rows() == 1 ? std::string(r.at(0, 0)) : std::string();
    });
}

std::vector<NightStore::DeskFigures> PgNightStore::figuresByDesk() const
{
    // The night's races only: a record set aside by Initialize Files is
    // another night's.
    return reading([&] {
        const Connection::Result r = db_->look(R"sql(
            WITH night AS (SELECT stamp FROM races WHERE NOT set_aside),
                 r AS (SELECT login, count(*) AS receipts, sum(collected_cents) AS collected FROM receipts
                       WHERE race_stamp IN (SELECT stamp FROM night) GROUP BY login),
                 p AS (SELECT login, sum(amount_cents) AS paid FROM payments
                       WHERE race_stamp IN (SELECT stamp FROM night) GROUP BY login)
            SELECT coalesce(login, ''), coalesce(r.receipts, 0), coalesce(r.collected, 0), coalesce(p.paid, 0)
            FROM r FULL JOIN p USING (login) ORDER BY 1)sql");
        // A desk with a login of its own by its name; the desks' shared login,
        // the organiser's (a night moved in) and rows kept before desks had
        // logins (none) as such.
        const auto named = [](const std::string& login) {
            if (const std::string name = deskNameOf(login); !name.empty()) return name;
            if (login == "stridemark_desk") return std::string("(shared)");
            if (login == "stridemark") return std::string("(organiser)");
            return login.empty() ? std::string("(not known)") : login;
        };
        std::vector<DeskFigures> desks;
        for (int i = 0; i < r.rows(); ++i)
            desks.push_back({named(r.at(i, 0)), toInt(r.at(i, 1)), std::stoll(r.at(i, 2)), std::stoll(r.at(i, 3))});
        return desks;
    });
}

RaceOvertaken PgNightStore::overtaken(const RaceIdentity& race, const std::string& notDone) const
{
    std::optional<RaceInProgress> now;
    try {
        now = raceOnServer();
    } catch (const FileError&) {
    }
    const std::string number = std::to_string(race.number);
    if (!now) return RaceOvertaken("No race is in progress on the server of the night: " + notDone);
    if (now->race.stamp != race.stamp) {
        if (now->race.number > race.number)
            return RaceOvertaken("Race " + number + " has been recorded at another desk: the screens now show race " +
                                 std::to_string(now->race.number) + ". " + notDone);
        return RaceOvertaken("Another desk has changed the race in progress: it is now race " +
                             std::to_string(now->race.number) + ". " + notDone);
    }
    if (now->phase == Phase::Official)
        return RaceOvertaken("The result of race " + number + " has been made official at another desk. " + notDone);
    if (now->phase == Phase::Closed)
        return RaceOvertaken("Betting on race " + number + " is closed (another desk closed it): " + notDone);
    return RaceOvertaken("Betting on race " + number + " has been reopened at another desk. " + notDone);
}

void PgNightStore::writeRaceInProgress(const RaceInProgress& race, const std::optional<RaceInProgress>& expected)
{
    // The night moves on from the race and phase the operation read, or not
    // at all: a desk that has not seen another's Next Race cannot undo it,
    // and a Reopen Betting cannot undo a result made official meanwhile.
    // A new race is a row of races first; its bet count starts from what
    // the tables hold (a night moved onto the server brings its bets after).
    const char* sql = R"sql(
        WITH new_race AS (INSERT INTO races (stamp, number) VALUES ($2, $1) ON CONFLICT (stamp) DO NOTHING)
        INSERT INTO race_in_progress AS r (id, number, stamp, phase, bet_records, card_version)
        VALUES (1, $1, $2, $3, (SELECT count(*) FROM bets WHERE race_stamp = $2),
                (SELECT card_version FROM night))
        ON CONFLICT (id) DO UPDATE SET number = EXCLUDED.number, stamp = EXCLUDED.stamp, phase = EXCLUDED.phase,
            bet_records = CASE WHEN r.stamp = EXCLUDED.stamp THEN r.bet_records ELSE EXCLUDED.bet_records END,
            -- A new race learns which posts run from the card shared with it
            -- (at the end of the change that begins it); a night moved in
            -- brings its bets, a scratched horse's among them, before that.
            posts_running = CASE WHEN r.stamp = EXCLUDED.stamp THEN r.posts_running END
        WHERE $4::text IS NOT NULL AND r.stamp = $4::text AND r.phase = $5::text
        RETURNING 1)sql";
    const Params params{number(race.race.number), race.race.stamp, phaseName(race.phase),
                        expected ? expected->race.stamp : std::string(), expected ? phaseName(expected->phase) : ""};
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    // No race expected: the parameter is SQL NULL, never a stamp.
    if (!expected) values[3] = values[4] = nullptr;
    long long written = 0;
    try {
        db_->connect();
        written = db_->execValues(sql, values).rows();
    } catch (const Lost& e) {
        lostServer("the race was not changed.");
    } catch (const Refused& e) {
        throw FileError(errc::PermissionDenied, "The server of the night refused the change of race: " + e.message);
    }
    if (written == 0)
        throw overtaken(expected ? expected->race : race.race, "Nothing was changed here; look at the race again.");
}

FileRead<BetRecord> PgNightStore::readBets() const
{
    return reading([&] {
        const Connection::Result r =
            db_->look("SELECT b.bettor, b.post, b.code, b.amount_cents FROM bets b JOIN race_in_progress r "
                      "ON r.id = 1 AND b.race_stamp = r.stamp ORDER BY b.id");
        FileRead<BetRecord> read;
        read.records.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i) read.records.push_back(betOf(r, i));
        return read;
    });
}

namespace {

// The statements that read a race's rows, one each: a read held (at a
// start) answers every reader of the same rows from one look at the table.
const char* const BetsOfRace =
    "SELECT bettor, post, code, amount_cents, taken_back FROM bets WHERE race_stamp = $1 ORDER BY id";
const char* const ResultOfRace =
    "SELECT race_number, race_stamp, win_post, place_post, show_post, house, recorded FROM results "
    "WHERE race_stamp = $1";

} // namespace

FileRead<BetRecord> PgNightStore::readBetsOf(const RaceIdentity& race) const
{
    return reading([&] {
        const Connection::Result r = db_->look(BetsOfRace, {race.stamp});
        FileRead<BetRecord> read;
        read.records.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i) read.records.push_back(betOf(r, i));
        return read;
    });
}

long long PgNightStore::cardVersion() const
{
    const auto known = listVersions_.find("card");
    return known == listVersions_.end() ? 0 : known->second;
}

void PgNightStore::appendBets(const RaceIdentity& race, const std::vector<BetRecord>& bets, const TurnStart* turn,
                              bool takeBack)
{
    if (bets.empty()) return;
    bool selling = false;
    for (const BetRecord& b : bets) selling = selling || b.amount > 0;
    // One statement, so one transaction. The race's row counts the race's
    // bet records: updating it locks the row, so bets, the off and Next
    // Race take turns on it: a close either waits for this bet or is seen
    // by it, and no two desks can both take the race past MaxBets records.
    const char* sql = R"sql(
        WITH r AS (UPDATE race_in_progress SET bet_records = bet_records + $9::integer
                   WHERE id = 1 AND stamp = $5 AND (phase = 'BETTING' OR NOT $8::boolean)
                     AND bet_records + $9::integer <= $10::integer
                     -- The card the desk showed: a bet on a horse scratched
                     -- at another desk a moment before is never taken.
                     AND card_version = $13::bigint
                     -- A post with no horse running on the night's card takes no money.
                     AND (NOT $8::boolean OR posts_running IS NULL OR $2::integer[] <@ posts_running)
                   RETURNING stamp),
             -- A turn's first bets: the turn is kept from the last bet before them.
             t AS (INSERT INTO turns (bettor, name, race_stamp, from_bet, desk)
                   SELECT $11::integer, $12, r.stamp, (SELECT coalesce(max(id), 0) FROM bets), $6 FROM r
                   WHERE $11::integer > 0
                   ON CONFLICT (bettor) DO UPDATE SET name = EXCLUDED.name, race_stamp = EXCLUDED.race_stamp,
                       from_bet = EXCLUDED.from_bet, desk = EXCLUDED.desk)
        INSERT INTO bets (race_stamp, bettor, post, code, amount_cents, desk, batch, taken_back)
        SELECT r.stamp, b.bettor, b.post, b.code, b.amount, $6, $7, $14::boolean
        FROM r, unnest($1::integer[], $2::integer[], $3::integer[], $4::bigint[]) AS b(bettor, post, code, amount))sql";
    const std::string batch = desk_ + ":" + std::to_string(++batch_);
    const Params params{arrayOf(bets, [](const BetRecord& b) { return b.bettor; }),
                        arrayOf(bets, [](const BetRecord& b) { return b.post; }),
                        arrayOf(bets, [](const BetRecord& b) { return b.code; }),
                        arrayOf(bets, [](const BetRecord& b) { return toCents(b.amount); }),
                        race.stamp,
                        desk_,
                        batch,
                        selling ? "true" : "false",
                        number(static_cast<int>(bets.size())),
                        number(MaxBets),
                        number(turn ? turn->bettor : 0),
                        turn ? turn->name : std::string(),
                        std::to_string(cardVersion()),
                        takeBack ? "true" : "false"};
    long long written = 0;
    bool sent = false;
    try {
        db_->connect();
        try {
            sent = true;
            written = db_->exec(sql, params).affected();
        } catch (const Lost&) {
            // The commit may have reached the server before the line went:
            // on a new connection the batch tells which; with none, the
            // next connection finds it and says.
            const bool heldTurn = db_->turnsHeld.count(bets.front().bettor) != 0;
            try {
                db_->connect();
            } catch (const Lost&) {
                db_->unanswered.emplace_back(batch, betDescription(bets));
                throw;
            }
            written = std::stoll(db_->exec("SELECT count(*) FROM bets WHERE batch = $1", {batch}).at(0, 0));
            // Sent again only while the bettor's turn is still this desk's:
            // another desk may have taken it while the server was away.
            if (written == 0 && heldTurn && !db_->turnsHeld.count(bets.front().bettor))
                throw FileError(errc::PermissionDenied,
                                "The bettor is being served at another desk now: this desk's turn went while the "
                                "hall's server was not answering. The bet was not taken.");
            if (written == 0) written = db_->exec(sql, params).affected();
        }
    } catch (const Lost& e) {
        lostServer(sent ? "the answer to the bet was lost, so it is not shown as taken; this desk says whether the "
                          "server kept it once it answers again."
                        : "the bet was not taken.");
    } catch (const Refused& e) {
        throw FileError(errc::PermissionDenied, "The server of the night refused the bet: " + e.message);
    }
    if (written == static_cast<long long>(bets.size())) return;
    std::optional<RaceInProgress> now;
    long long card = -1;
    try {
        now = raceOnServer();
        card = reading([&] {
            const Connection::Result r = db_->read("SELECT card_version FROM race_in_progress WHERE id = 1");
            return r.rows() == 1 ? std::stoll(r.at(0, 0)) : -1LL;
        });
    } catch (const FileError&) {
    }
    const char* notTaken = selling ? "The bet was not taken." : "Nothing was refunded.";
    if (now && now->race.stamp == race.stamp && card >= 0 && card != cardVersion())
        throw RaceOvertaken("The card of race " + std::to_string(race.number) +
                            " was changed at another desk (a horse scratched, or the card updated) since this desk "
                            "showed it. " +
                            notTaken + " Look at the horses again, then place the bet again.");
    if (now && now->race.stamp == race.stamp && now->phase == Phase::Betting && selling) {
        const bool runs = reading([&] {
            return std::string(db_->read("SELECT posts_running IS NULL OR $1::integer[] <@ posts_running "
                                         "FROM race_in_progress WHERE id = 1",
                                         {arrayOf(bets, [](const BetRecord& b) { return b.post; })})
                                   .at(0, 0)) == "t";
        });
        if (!runs)
            throw RaceOvertaken("Post " + std::to_string(bets.front().post) + " has no horse running in race " +
                                std::to_string(race.number) + " on the night's card (scratched, or not on the card). " +
                                notTaken + " The card on this desk's screen is out of date: look at the horses again.");
    }
    if (now && now->race.stamp == race.stamp && (now->phase == Phase::Betting || !selling))
        throw RaceFilled("Race " + std::to_string(race.number) + " holds " + std::to_string(MaxBets) +
                         " bet records, the most it can: " + notTaken);
    throw overtaken(race, notTaken);
}

ResultsRead PgNightStore::readResult() const
{
    return reading([&] {
        // The result of the race in progress; one moved into the night's
        // record is no longer the race's own.
        ResultsRead read;
        const std::optional<RaceInProgress> now = raceOnServer();
        if (!now) {
            read.missing = true;
            return read;
        }
        const Connection::Result r = db_->look(ResultOfRace, {now->race.stamp});
        if (r.rows() == 0 || std::string(r.at(0, 6)) == "t") {
            read.missing = true;
            return read;
        }
        KeptResult kept;
        kept.race = {toInt(r.at(0, 0)), r.at(0, 1)};
        kept.input = {toInt(r.at(0, 2)), toInt(r.at(0, 3)), toInt(r.at(0, 4)), r.at(0, 5)};
        read.result = kept;
        return read;
    });
}

void PgNightStore::keepResult(const RaceIdentity& race, const PayoffInput& input)
{
    // Once a winner is paid the result stands: a desk that calculates again
    // with other finishers is refused by the database itself. The race's
    // row is locked first, so a payment being made (which holds it shared)
    // is committed, and seen by the check, before the result can change.
    const char* sql = R"sql(
        INSERT INTO results AS s (race_stamp, race_number, win_post, place_post, show_post, house)
        VALUES ($1, $2, $3, $4, $5, $6)
        ON CONFLICT (race_stamp) DO UPDATE SET race_number = EXCLUDED.race_number, win_post = EXCLUDED.win_post,
            place_post = EXCLUDED.place_post, show_post = EXCLUDED.show_post, house = EXCLUDED.house,
            recorded = false, version = s.version + 1
        WHERE NOT EXISTS (SELECT 1 FROM payments p WHERE p.race_stamp = s.race_stamp)
           OR (s.win_post, s.place_post, s.show_post, s.house) =
              (EXCLUDED.win_post, EXCLUDED.place_post, EXCLUDED.show_post, EXCLUDED.house)
        RETURNING 1)sql";
    const Params params{
        race.stamp,        number(race.number), number(input.winPost), number(input.placePost), number(input.showPost),
        input.housePercent};
    auto keep = [&] {
        return db_->inTransaction([&] {
            // The race the desk showed, still in progress: a desk that has
            // not followed another's Next Race never makes the next race
            // official on the last race's finishers.
            const Connection::Result now = db_->exec("SELECT stamp FROM race_in_progress WHERE id = 1 FOR UPDATE");
            if (now.rows() != 1 || std::string(now.at(0, 0)) != race.stamp) throw overtaken(race, "Nothing was calculated.");
            return db_->exec(sql, params).rows();
        });
    };
    try {
        db_->connect();
        int kept = 0;
        const bool ownTransaction = PQtransactionStatus(db_->conn) == PQTRANS_IDLE;
        try {
            kept = keep();
        } catch (const Lost&) {
            // Keeping the same result twice is harmless; inside another
            // change, the whole change was lost and is not made again here.
            if (!ownTransaction) throw;
            db_->connect();
            kept = keep();
        }
        if (kept == 0)
            throw FileError(errc::PermissionDenied,
                            "Winners of race " + std::to_string(race.number) +
                                " have been paid on another result (at another desk): the result cannot be changed "
                                "now.",
                            FileOp::ResultsWrite);
    } catch (const Lost& e) {
        lostServer("the result was not kept.");
    } catch (const Refused& e) {
        throw FileError(errc::PermissionDenied, "The server of the night refused the result: " + e.message,
                        FileOp::ResultsWrite);
    }
}

namespace {

const char* const PaymentColumns =
    "race_number, race_stamp, bettor, name, amount_cents, to_char(paid_at, 'YYYY-MM-DD HH24:MI')";

template <typename Rows> std::vector<Payment> paymentsOf(const Rows& r)
{
    std::vector<Payment> payments;
    for (int i = 0; i < r.rows(); ++i)
        payments.push_back({{toInt(r.at(i, 0)), r.at(i, 1)},
                            toInt(r.at(i, 2)),
                            r.at(i, 3),
                            fromCents(std::stoll(r.at(i, 4))),
                            r.at(i, 5)});
    return payments;
}

} // namespace

PaymentsRead PgNightStore::readPayments() const
{
    return reading([&] {
        const Connection::Result r = db_->look(
            std::string("SELECT ") + PaymentColumns +
            " FROM payments p JOIN race_in_progress r ON r.id = 1 AND p.race_stamp = r.stamp WHERE NOT p.recorded "
            "ORDER BY p.id");
        PaymentsRead read;
        read.payments = paymentsOf(r);
        // As the file: there once the first winner is paid.
        read.missing = read.payments.empty();
        return read;
    });
}

std::optional<FileError> PgNightStore::appendPayment(Payment& payment, const PayoffInput& onResult)
{
    // Paid only on the result official now, in the race in progress. The
    // race's row is held shared first (keepPayment), as every change of the
    // race takes it before anything else: Next Race and a new result wait
    // for the payment, or the payment waits for them and then sees them.
    const char* sql = R"sql(
        INSERT INTO payments (race_number, race_stamp, bettor, name, amount_cents, desk, batch)
        SELECT $1, $2, $3, $4, $5, $6, $7
        FROM race_in_progress r JOIN results s ON s.race_stamp = r.stamp AND NOT s.recorded
        WHERE r.id = 1 AND r.stamp = $2 AND r.phase = 'OFFICIAL'
          AND (s.win_post, s.place_post, s.show_post, s.house) = ($8::integer, $9::integer, $10::integer, $11::text)
        ON CONFLICT (race_stamp, bettor) DO NOTHING
        RETURNING to_char(paid_at, 'YYYY-MM-DD HH24:MI'))sql";
    const Params onThat{number(onResult.winPost), number(onResult.placePost), number(onResult.showPost),
                        onResult.housePercent};
    keepPayment(payment, &onResult, sql, onThat, [&] {
        std::optional<RaceInProgress> now;
        try {
            now = raceOnServer();
        } catch (const FileError&) {
        }
        const std::string number = std::to_string(payment.race.number);
        if (now && now->race.stamp == payment.race.stamp && now->phase == Phase::Official) {
            const ResultsRead result = readResult();
            if (result.result) {
                const PayoffInput& in = result.result->input;
                return RaceOvertaken("The result of race " + number + " was changed at another desk: posts " +
                                     std::to_string(in.winPost) + ", " + std::to_string(in.placePost) + ", " +
                                     std::to_string(in.showPost) + " with house " +
                                     (in.housePercent.empty() ? "0" : in.housePercent) +
                                     "%. Nothing was paid: the pay screen shows the official result now; pick the "
                                     "winner again.");
            }
        }
        if (now && now->race.stamp != payment.race.stamp && now->race.number > payment.race.number)
            return RaceOvertaken("Race " + number + " has been recorded at another desk: nothing was paid. Its " +
                                 "winners are paid from the list of earlier races at the top of Pay Winners.");
        return overtaken(payment.race, "Nothing was paid.");
    });
    return std::nullopt;
}

void PgNightStore::appendLatePayment(Payment& payment)
{
    // A race of the record: any race but the one in progress, made a row of
    // races when it was recorded before the night came onto the server.
    const char* sql = R"sql(
        WITH race AS (INSERT INTO races (stamp, number) VALUES ($2, $1) ON CONFLICT (stamp) DO NOTHING)
        INSERT INTO payments (race_number, race_stamp, bettor, name, amount_cents, desk, batch, recorded)
        SELECT $1, $2, $3, $4, $5, $6, $7, true
        WHERE NOT EXISTS (SELECT 1 FROM race_in_progress WHERE stamp = $2)
        ON CONFLICT (race_stamp, bettor) DO NOTHING
        RETURNING to_char(paid_at, 'YYYY-MM-DD HH24:MI'))sql";
    keepPayment(payment, nullptr, sql, {}, [&] {
        return RaceOvertaken("Race " + std::to_string(payment.race.number) +
                             " is the race in progress: its winners are paid from its own list.");
    });
}

void PgNightStore::keepPayment(Payment& payment, const PayoffInput* onResult, const char* sql,
                               const std::vector<std::string>& more, const std::function<RaceOvertaken()>& whyNot)
{
    // $1..$7: the payment, this desk and the batch that finds it again after a lost answer.
    const std::string batch = desk_ + ":" + std::to_string(++batch_);
    Params params{number(payment.race.number),
                  payment.race.stamp,
                  number(payment.bettor),
                  payment.name,
                  number(toCents(payment.amount)),
                  desk_,
                  batch};
    params.insert(params.end(), more.begin(), more.end());
    try {
        db_->connect();
        std::optional<Connection::Result> written;
        auto insert = [&] {
            db_->inTransaction([&] {
                db_->exec("SELECT 1 FROM race_in_progress WHERE id = 1 FOR SHARE");
                checkAgainstRows(payment, onResult);
                written.emplace(db_->exec(sql, params));
                return 0;
            });
        };
        try {
            insert();
        } catch (const Lost&) {
            db_->connect();
            insert();
        }
        if (written->rows() == 1) {
            payment.when = written->at(0, 0);
            return;
        }
        const Connection::Result there =
            db_->exec("SELECT batch, amount_cents, to_char(paid_at, 'YYYY-MM-DD HH24:MI') FROM payments "
                      "WHERE race_stamp = $1 AND bettor = $2",
                      {payment.race.stamp, number(payment.bettor)});
        if (there.rows() == 1) {
            // Sent again after a lost connection: the first one was kept.
            if (std::string(there.at(0, 0)) == batch) {
                payment.when = there.at(0, 2);
                return;
            }
            throw RaceOvertaken(payment.name + " was already paid for race " + std::to_string(payment.race.number) +
                                    " (" + there.at(0, 2) + ", at another desk): nothing more is to be handed over.",
                                FileOp::PaymentsWrite);
        }
    } catch (const Lost& e) {
        lostServer("the payment was not kept, so do not hand the money over yet.");
    } catch (const Refused& e) {
        throw FileError(errc::PermissionDenied, "The server of the night refused the payment: " + e.message,
                        FileOp::PaymentsWrite);
    }
    throw whyNot();
}

void PgNightStore::checkAgainstRows(const Payment& payment, const PayoffInput* onResult) const
{
    // What the desk worked out from what it showed is paid only when the
    // server's own rows (its bets, its result, the card and roster it keeps)
    // owe that bettor that much in that race: a copy edited in a desk's
    // folder, or a desk behind the others, never moves money.
    const std::string race = std::to_string(payment.race.number);
    const RaceValues values = rowsOfRace(payment.race);
    // No result kept: the payment's own statement refuses it. No card kept
    // (a night begun before desks shared their card): nothing to check by.
    if (!values.result || values.cardMissing) return;
    // Paid on a result changed since: the statement refuses it and says so.
    const PayoffInput& kept = values.result->input;
    if (onResult && (kept.winPost != onResult->winPost || kept.placePost != onResult->placePost ||
                     kept.showPost != onResult->showPost || kept.housePercent != onResult->housePercent))
        return;
    const RaceBook book = bookOfValues(values, payment.race, false, true);
    if (!book.problem.empty())
        throw RaceOvertaken("Race " + race + " cannot be paid from the night's record on the hall's server: " +
                                book.problem + " Nothing was paid.",
                            FileOp::PaymentsWrite);
    const std::optional<WinnerPayment> owed = book.entitlementOf(payment.bettor);
    if (!owed)
        throw RaceOvertaken(payment.name + " holds no winning bet in race " + race +
                                " by the night's record on the hall's server: nothing was paid.",
                            FileOp::PaymentsWrite);
    if (toCents(owed->amountToPay) != toCents(payment.amount))
        throw RaceOvertaken("The night's record on the hall's server owes " + payment.name + " " +
                                formatMoney(owed->amountToPay, DollarsPlain) + " for race " + race + ", not " +
                                formatMoney(payment.amount, DollarsPlain) +
                                " as this desk worked out: nothing was paid. This desk's copy of the race differs "
                                "from the night's; start the desk again before paying.",
                            FileOp::PaymentsWrite);
}

RaceValues PgNightStore::rowsOfRace(const RaceIdentity& race) const
{
    RaceValues values;
    const Connection::Result bets = db_->look(BetsOfRace, {race.stamp});
    for (int i = 0; i < bets.rows(); ++i) {
        values.bets.push_back(betOf(bets, i));
        values.takenBack.push_back(std::string(bets.at(i, 4)) == "t");
    }
    const Connection::Result result = db_->look(ResultOfRace, {race.stamp});
    if (result.rows() == 1)
        values.result = KeptResult{{toInt(result.at(0, 0)), result.at(0, 1)},
                                   {toInt(result.at(0, 2)), toInt(result.at(0, 3)), toInt(result.at(0, 4)),
                                    result.at(0, 5)}};
    values.payments = paymentsOf(db_->look(
        std::string("SELECT ") + PaymentColumns + " FROM payments WHERE race_stamp = $1 ORDER BY id", {race.stamp}));
    // The card and the roster the race ran with, as its own rows keep them.
    values.card = cardRows("race_posts", race.stamp);
    values.roster = rosterRows("race_bettors", race.stamp);
    values.cardMissing = values.card.empty();
    return values;
}

std::optional<RaceValues> PgNightStore::valuesOfRace(const RaceIdentity& race) const
{
    return reading([&]() -> std::optional<RaceValues> {
        db_->connect();
        RaceValues values = rowsOfRace(race);
        // No desk's folder stands in for the server's rows: a race whose card
        // the server does not hold keeps its money held, and says why.
        if (values.cardMissing)
            values.problem = "no card of race " + std::to_string(race.number) + " is kept on the hall's server.";
        return std::optional<RaceValues>(std::move(values));
    });
}

void PgNightStore::removeSettlement()
{
    // Kept in the database as part of the night, no longer the race's own.
    talking("the race's result and payments stay where they are.", "a change", [&] {
        db_->connect();
        db_->exec("UPDATE results SET recorded = true WHERE race_stamp = "
                  "(SELECT stamp FROM race_in_progress WHERE id = 1)");
        db_->exec("UPDATE payments SET recorded = true WHERE race_stamp = "
                  "(SELECT stamp FROM race_in_progress WHERE id = 1)");
    });
}

bool PgNightStore::holdsSettlement() const
{
    return reading([&] {
        const Connection::Result r = db_->look(
            "SELECT EXISTS (SELECT 1 FROM results s JOIN race_in_progress r ON r.id = 1 AND s.race_stamp = r.stamp "
            "WHERE NOT s.recorded) OR EXISTS (SELECT 1 FROM payments p JOIN race_in_progress r ON r.id = 1 "
            "AND p.race_stamp = r.stamp WHERE NOT p.recorded)");
        return std::string(r.at(0, 0)) == "t";
    });
}

NightStore::BackupUsed PgNightStore::useBackup(Backup, const std::function<std::string(const std::vector<HorseRow>&)>&)
{
    // The card, the roster, the bets and the results are changed under the
    // server's lock: a copy in a desk's folder never replaces them (its
    // payoffs would then differ from every other desk's).
    return {"On a shared night the card, the bettors, the bets and the results are kept by the hall's server, not by "
            "this desk's files: there is no backup here to use, and nothing was replaced. A desk whose copies are in "
            "doubt is started again, and takes them from the server.",
            {}};
}

bool PgNightStore::serverAnswering() const
{
    return !db_->away && db_->connected();
}

std::string PgNightStore::deskState() const
{
    if (!serverAnswering())
        return "The hall's server is not answering since " + clockTime(db_->lostAt) +
               ": trying again every few seconds.";
    const std::string print = db_->fingerprint();
    return "Shared night " + db_->night.substr(0, 6) + " on the hall's server " + serverName() +
           (print.empty() ? std::string() : ", certificate SHA256 " + print.substr(0, 23) + "...");
}

std::vector<std::string> PgNightStore::takeNotices()
{
    std::vector<std::string> notices;
    notices.swap(db_->notices);
    return notices;
}

int PgNightStore::socket() const
{
    return db_->connected() ? PQsocket(db_->conn) : -1;
}

void PgNightStore::keepAlive()
{
    // Asked every second by a desk's screens: a desk whose server went away
    // connects again here, without waiting for the operator's next action,
    // and a desk with nothing to send still shows the server it is alive
    // (a desk that stops showing it, power or cable gone, has its session
    // ended by the server, and its bettor's turn let go).
    try {
        if (!db_->connected()) {
            db_->connect();
        } else if (db_->depth == 0 && std::chrono::steady_clock::now() - db_->lastSent > std::chrono::seconds(4)) {
            db_->lastSent = std::chrono::steady_clock::now();
            db_->simple("SELECT 1");
        }
    } catch (const Lost&) {
    } catch (const Refused&) {
    } catch (const NotReady&) {
    }
}

std::set<std::string> PgNightStore::takeChanges()
{
    keepAlive();
    db_->collect();
    std::set<std::string> changed;
    changed.swap(db_->changed);
    return changed;
}

bool PgNightStore::waitForChange(std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (!takeChanges().empty()) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || socket() < 0) return false;
        pollfd fd{socket(), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

} // namespace stridemark
