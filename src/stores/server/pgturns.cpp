#include "stores/server/pgconnection.h"

#include "night/bets.h"
#include "night/racebook.h"

#include <algorithm>

namespace stridemark {

using namespace pg;

ReceiptKeeper::Numbered PgNightStore::numberReceipt()
{
    // A number taken and never printed is a gap, never a receipt twice.
    return {talking("the bets are taken but not paid for yet: take the money once it answers.", "a receipt number",
                   [&] { return toInt(db_->read("SELECT nextval('receipt_numbers')").at(0, 0)); }),
            {}};
}

std::optional<int> PgNightStore::lastReceiptNumber() const
{
    return reading([&] {
        return toInt(db_->read("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM receipt_numbers").at(0, 0));
    });
}

void PgNightStore::continueReceiptsFrom(int last)
{
    if (last < 1) return;
    talking("the receipts' count was not carried on.", "a change", [&] {
        // Never back: a count already past it stays where it is (the
        // organiser's function, the desks' only way to move the count).
        db_->read("SELECT stridemark_receipts_from($1::bigint)", {number(std::min(last, 999999))});
    });
}

int PgNightStore::receiptNight()
{
    return nightNumber();
}

int PgNightStore::nightNumber() const
{
    // The same at every desk: any desk's receipt is this night's. A night
    // moved in from files keeps the number its receipts were printed with.
    return reading([&] {
        const Connection::Result r = db_->look("SELECT identity, receipt_night FROM night");
        if (r.rows() != 1) return nightNumberOf("");
        if (!r.null(0, 1)) return toInt(r.at(0, 1));
        return nightNumberOf(r.at(0, 0));
    });
}

void PgNightStore::continueReceiptNight(int night)
{
    talking("the receipts' night was not carried on.", "a change", [&] {
        // Once, before the night's first receipt: never a second number.
        db_->read("UPDATE night SET receipt_night = $1 WHERE receipt_night IS NULL AND NOT EXISTS "
                  "(SELECT 1 FROM receipts)",
                  {number(night)});
    });
}

void PgNightStore::keepReceipt(const KeptReceipt& r)
{
    std::string betList;
    for (const std::string& line : r.betList) betList += line + '\n';
    talking("the receipt was not kept on the server: it is printed, and a scan of it at the pay desk finds no "
            "receipt.",
            "a receipt", [&] {
                // Sent again on a new connection after a lost answer: kept once.
                db_->read("INSERT INTO receipts (number, race_number, race_stamp, bettor, name, made_at, banner, "
                          "collected_cents, total_cents, bet_list) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
                          "ON CONFLICT DO NOTHING",
                          {number(r.number), number(r.race.number), r.race.stamp, number(r.bettor), r.name, r.when,
                           r.banner, std::to_string(toCents(r.collected)), std::to_string(toCents(r.total)), betList});
            });
}

ReceiptBookRead PgNightStore::readReceipts() const
{
    return receiptsWhere(std::nullopt);
}

ReceiptBookRead PgNightStore::findReceipts(const ReceiptWanted& wanted) const
{
    return receiptsWhere(wanted);
}

ReceiptBookRead PgNightStore::receiptsWhere(const std::optional<ReceiptWanted>& wanted) const
{
    return reading([&] {
        ReceiptBookRead book;
        book.night = nightNumber();
        const std::string columns = "SELECT number, race_number, race_stamp, bettor, name, made_at, banner, "
                                    "collected_cents, total_cents, bet_list FROM receipts ";
        const Connection::Result rows = wanted
                                            ? db_->read(columns + "WHERE race_number = $1 AND number = $2 ORDER BY id",
                                                        {number(wanted->race), number(wanted->number)})
                                            : db_->read(columns + "ORDER BY id");
        for (int i = 0; i < rows.rows(); ++i) {
            KeptReceipt r;
            r.number = toInt(rows.at(i, 0));
            r.race = {toInt(rows.at(i, 1)), rows.at(i, 2)};
            r.bettor = toInt(rows.at(i, 3));
            r.name = rows.at(i, 4);
            r.when = rows.at(i, 5);
            r.banner = rows.at(i, 6);
            r.collected = fromCents(std::stoll(rows.at(i, 7)));
            r.total = fromCents(std::stoll(rows.at(i, 8)));
            const std::string lines = rows.at(i, 9);
            for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
                r.betList.push_back(lines.substr(start, end - start));
            book.receipts.push_back(std::move(r));
        }
        return book;
    });
}

bool PgNightStore::holdTurn(int bettor)
{
    if (db_->turnsHeld.count(bettor)) return true;
    const bool held = reading([&] {
        return std::string(
                   db_->read("SELECT pg_try_advisory_lock($1, $2)", {number(TurnLocks), number(bettor)}).at(0, 0)) ==
               "t";
    });
    if (held) db_->turnsHeld.insert(bettor);
    return held;
}

std::string PgNightStore::deskServing(int bettor)
{
    try {
        return reading([&] {
            const Connection::Result r = db_->read(
                "SELECT a.usename FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                "WHERE l.locktype = 'advisory' AND l.granted AND l.classid = $1::integer::oid "
                "AND l.objid = $2::integer::oid AND l.objsubid = 2 LIMIT 1",
                {number(TurnLocks), number(bettor)});
            return r.rows() == 1 ? deskNameOf(r.at(0, 0)) : std::string();
        });
    } catch (const FileError&) {
        return {}; // "another desk" says enough
    }
}

void PgNightStore::endTurn(int bettor)
{
    talking("the turn is paid; the next desk that serves the bettor may offer it again.", "a change", [&] {
        db_->connect();
        db_->exec("DELETE FROM turns WHERE bettor = $1", {number(bettor)});
    });
}

bool PgNightStore::turnIsThisDesks(int bettor)
{
    // The turn's row names the desk serving it: a desk that took the turn
    // over (or collected it) made it its own, whatever lock this desk holds
    // again since.
    return reading([&] {
        db_->connect();
        if (!db_->turnsHeld.count(bettor)) return false;
        return db_->read("SELECT 1 FROM turns WHERE bettor = $1 AND desk = $2", {number(bettor), desk_}).rows() == 1;
    });
}

std::vector<BetRecord> PgNightStore::unpaidTurnBets(int bettor)
{
    return reading([&] {
        // Asked while this desk holds the bettor's turn: the turn left unpaid
        // is this desk's to collect from now on, no longer the one that left it.
        db_->read("UPDATE turns SET desk = $2 WHERE bettor = $1 AND desk <> $2", {number(bettor), desk_});
        const Connection::Result r =
            db_->read("SELECT b.bettor, b.post, b.code, b.amount_cents FROM turns t "
                      "JOIN race_in_progress r ON r.id = 1 AND t.race_stamp = r.stamp "
                      "JOIN bets b ON b.race_stamp = t.race_stamp AND b.bettor = t.bettor AND b.id > t.from_bet "
                      "WHERE t.bettor = $1 ORDER BY b.id",
                      {number(bettor)});
        std::vector<BetRecord> records;
        for (int i = 0; i < r.rows(); ++i) records.push_back(betOf(r, i));
        return turnBetsLeft(records, bettor);
    });
}

std::vector<std::string> PgNightStore::putRightAtStart()
{
    // The turns of the race in progress that no desk holds: a desk stopped
    // before their money was collected. Whichever desk picks the bettor
    // next offers the bets; the operator is told whom to pick.
    // A read like the start's others: it keeps what they read held.
    const Connection::Result r = reading([&] {
        const std::optional<RaceInProgress> now = raceOnServer();
        return db_->look(
            "SELECT t.name FROM turns t WHERE t.race_stamp = $2 "
            "AND NOT EXISTS (SELECT 1 FROM pg_locks l WHERE l.locktype = 'advisory' AND l.granted "
            "AND l.classid = $1::integer::oid AND l.objid = t.bettor::oid AND l.objsubid = 2) ORDER BY t.bettor",
            {number(TurnLocks), now ? now->race.stamp : std::string()});
    });
    std::vector<std::string> told;
    for (int i = 0; i < r.rows(); ++i) {
        const std::string name = r.at(i, 0);
        told.push_back(name + "'s new bets were not paid for when a desk stopped. Pick " + name +
                       " at Place a Bet, at this desk or another, to collect them.");
    }
    return told;
}

void PgNightStore::releaseTurn(int bettor)
{
    if (!db_->turnsHeld.erase(bettor)) return;
    try {
        if (db_->connected()) db_->exec("SELECT pg_advisory_unlock($1, $2)", {number(TurnLocks), number(bettor)});
    } catch (const Lost&) {
        // The lock went with the session.
    } catch (const Refused&) {
    }
}

} // namespace stridemark
