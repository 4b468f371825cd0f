// The card, the roster, the scratches and the night's record as the server's
// rows. A desk works on its folder's files of the card and the roster (its
// screens read them): a change is made under the desks' lock on files brought
// up to date from the rows, and what it wrote goes back into the rows before
// the lock is let go. Each race keeps its own card and roster as rows, and a
// race kept in the night's record is a state of its row: no folder of a desk
// holds any of the night's record.

#include "stores/server/pgconnection.h"

#include "race/ledger.h"
#include "race/readers.h"

#include "core/datafiles.h"
#include "core/filechannels.h"
#include "core/recordform.h"

#include <algorithm>

namespace stridemark {

using namespace pg;

namespace {

// The lists of the night a desk keeps a copy of, each with its file and the
// version column of the night's row that moves on with every change of it.
struct NightList {
    const char* key;     // the desk's version of its copy
    const char* file;    // the copy in the desk's folder
    const char* backup;  // its backup copy, the same text (or none)
    const char* version; // the night's column
};
constexpr NightList Card{"card", "Horses", "Horsesbackup", "card_version"};
constexpr NightList Roster{"roster", "Bettors", "Bettorsbackup", "roster_version"};
constexpr NightList Scratches{"scratches", "Scratched", nullptr, "scratches_version"};
constexpr NightList Lists[] = {Card, Roster, Scratches};

// A scratch as the Scratched file keeps it, for the room's board.
struct ScratchLine {
    int raceNumber = 0;
    std::string stamp;
    int post = 0;
    std::string saddle, name;
};

std::string cardText(const std::vector<HorseRow>& card)
{
    std::string text;
    for (const HorseRow& h : card) text += formatRecord(horseRecordFields(h));
    return text;
}

std::string rosterText(const std::vector<BettorRow>& roster)
{
    std::string text;
    for (const BettorRow& b : roster) text += formatRecord(bettorRecordFields(b));
    return text;
}

std::string scratchesText(const std::vector<ScratchLine>& lines)
{
    std::string text;
    for (const ScratchLine& s : lines)
        text += formatRecord({Field::numberField(s.raceNumber), Field::textField(s.stamp), Field::numberField(s.post),
                              Field::textField(s.saddle), Field::textField(s.name)});
    return text;
}

// Whole lines only: a line cut off is no scratch.
std::vector<ScratchLine> parseScratches(const std::string& text)
{
    std::vector<ScratchLine> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        try {
            RecordReader r(text.substr(start, end - start + 1));
            ScratchLine s;
            s.raceNumber = r.readWhole();
            s.stamp = r.readText();
            s.post = r.readWhole();
            s.saddle = r.readText();
            s.name = r.readText();
            lines.push_back(std::move(s));
        } catch (const FileError&) {
        }
    }
    return lines;
}

// The file written whole beside and renamed over the old one; removed when
// the list has nothing to hold.
void bringFileIn(const std::string& path, const std::string& text, bool any)
{
    if (!any) {
        if (fileExists(path)) deleteFileSynced(path);
        return;
    }
    replaceFile(path, text);
}

} // namespace

std::vector<HorseRow> PgMoneyStore::cardRows(const char* table, const std::string& stamp) const
{
    const std::string sql = std::string("SELECT post, pool, saddle, name FROM ") + table +
                            (stamp.empty() ? " ORDER BY post" : " WHERE race_stamp = $1 ORDER BY post");
    const Connection::Result r = stamp.empty() ? db_->exec(sql) : db_->exec(sql, {stamp});
    std::vector<HorseRow> card;
    for (int i = 0; i < r.rows(); ++i) card.push_back({r.at(i, 0), r.at(i, 1), r.at(i, 2), r.at(i, 3)});
    return card;
}

std::vector<BettorRow> PgMoneyStore::rosterRows(const char* table, const std::string& stamp) const
{
    const std::string sql = std::string("SELECT number, name FROM ") + table +
                            (stamp.empty() ? " ORDER BY line" : " WHERE race_stamp = $1 ORDER BY line");
    const Connection::Result r = stamp.empty() ? db_->exec(sql) : db_->exec(sql, {stamp});
    std::vector<BettorRow> roster;
    for (int i = 0; i < r.rows(); ++i) roster.push_back({toInt(r.at(i, 0)), r.at(i, 1)});
    return roster;
}

std::vector<std::string> PgMoneyStore::bringInLocked(const std::string& dataDir)
{
    std::vector<std::string> names;
    const Connection::Result versions =
        db_->exec("SELECT card_version, roster_version, scratches_version FROM night");
    if (versions.rows() != 1) return names;
    for (int l = 0; l < 3; ++l) {
        const NightList& list = Lists[l];
        const long long version = std::stoll(versions.at(0, l));
        const auto seen = listVersions_.find(list.key);
        // Nothing shared yet: what this desk typed before it met the server stays.
        if (seen == listVersions_.end() ? version == 0 : seen->second == version) continue;
        std::string text;
        bool any = false;
        if (&list == &Lists[0]) {
            const std::vector<HorseRow> card = cardRows("card_posts", {});
            text = cardText(card), any = !card.empty();
        } else if (&list == &Lists[1]) {
            const std::vector<BettorRow> roster = rosterRows("roster", {});
            text = rosterText(roster), any = !roster.empty();
        } else {
            const Connection::Result r = db_->exec(
                "SELECT race_number, race_stamp, post, saddle, name FROM scratches ORDER BY line");
            std::vector<ScratchLine> lines;
            for (int i = 0; i < r.rows(); ++i)
                lines.push_back({toInt(r.at(i, 0)), r.at(i, 1), toInt(r.at(i, 2)), r.at(i, 3), r.at(i, 4)});
            text = scratchesText(lines), any = !lines.empty();
        }
        bringFileIn(dataDir + list.file, text, any);
        if (list.backup) bringFileIn(dataDir + list.backup, text, any);
        listVersions_[list.key] = version;
        names.push_back(list.file);
    }
    return names;
}

std::vector<std::string> PgMoneyStore::bringIn(const std::string& dataDir)
{
    return talking("the card and the roster may not show the other desks' changes yet.", "a read", [&] {
        db_->connect();
        return bringInLocked(dataDir);
    });
}

long long PgMoneyStore::keepList(const std::string& dataDir, const char* file)
{
    const std::string path = dataDir + file;
    const std::string text = fileExists(path) ? readWholeFile(path) : std::string();
    const std::string key = file;
    if (key == Card.file) {
        const std::vector<HorseRow> now = cardRows("card_posts", {});
        const std::vector<HorseRow> card = parseCard(text, FileOp::HorsesRead).records;
        if (cardText(now) == cardText(card)) return 0;
        db_->exec("DELETE FROM card_posts");
        for (std::size_t i = 0; i < card.size() && i < static_cast<std::size_t>(PostCount); ++i)
            db_->exec("INSERT INTO card_posts (post, pool, saddle, name) VALUES ($1, $2, $3, $4)",
                      {number(static_cast<int>(i) + 1), card[i].pool, card[i].saddle, card[i].name});
    } else if (key == Roster.file) {
        const std::vector<BettorRow> now = rosterRows("roster", {});
        const std::vector<BettorRow> roster = parseRoster(text, FileOp::BettorsRead).records;
        if (rosterText(now) == rosterText(roster)) return 0;
        db_->exec("DELETE FROM roster");
        for (std::size_t i = 0; i < roster.size(); ++i)
            db_->exec("INSERT INTO roster (line, number, name) VALUES ($1, $2, $3)",
                      {number(static_cast<int>(i) + 1), number(roster[i].number), roster[i].name});
    } else {
        const std::vector<ScratchLine> lines = parseScratches(text);
        const Connection::Result r =
            db_->exec("SELECT race_number, race_stamp, post, saddle, name FROM scratches ORDER BY line");
        std::vector<ScratchLine> now;
        for (int i = 0; i < r.rows(); ++i)
            now.push_back({toInt(r.at(i, 0)), r.at(i, 1), toInt(r.at(i, 2)), r.at(i, 3), r.at(i, 4)});
        if (scratchesText(now) == scratchesText(lines)) return 0;
        db_->exec("DELETE FROM scratches");
        for (std::size_t i = 0; i < lines.size(); ++i)
            db_->exec("INSERT INTO scratches (line, race_number, race_stamp, post, saddle, name) "
                      "VALUES ($1, $2, $3, $4, $5, $6)",
                      {number(static_cast<int>(i) + 1), number(lines[i].raceNumber), lines[i].stamp,
                       number(lines[i].post), lines[i].saddle, lines[i].name});
    }
    const NightList& list = key == Card.file ? Card : key == Roster.file ? Roster : Scratches;
    const Connection::Result v = db_->exec(std::string("UPDATE night SET ") + list.version +
                                           " = nextval('list_versions') RETURNING " + list.version);
    const long long version = std::stoll(v.at(0, 0));
    listVersions_[list.key] = version;
    return version;
}

void PgMoneyStore::change(const std::string& dataDir, const std::vector<std::string>& names,
                          const std::function<void(bool)>& change)
{
    bool ran = false;
    try {
        db_->connect();
        db_->exec("BEGIN");
        ++db_->depth;
        try {
            db_->exec("SELECT pg_advisory_xact_lock($1)", {number(FilesLock)});
            // The race's row next, as every change of the race takes it: a
            // payment or a bet under way finishes first, and those that come
            // after see what this change made.
            db_->exec("SELECT 1 FROM race_in_progress WHERE id = 1 FOR UPDATE");
            const std::vector<std::string> brought = bringInLocked(dataDir);
            ran = true;
            change(!brought.empty());
            const auto named = [&](const char* file) {
                return std::find(names.begin(), names.end(), file) != names.end();
            };
            bool cardChanged = false, rosterChanged = false;
            for (const NightList& list : Lists) {
                if (!named(list.file)) continue;
                const long long version = keepList(dataDir, list.file);
                if (version == 0) continue;
                if (&list == &Lists[0]) {
                    cardChanged = true;
                    // Bets are taken on this card from now on, and only from
                    // desks that have seen it.
                    db_->exec("UPDATE race_in_progress SET card_version = $1 WHERE id = 1", {number(version)});
                }
                rosterChanged = rosterChanged || &list == &Lists[1];
            }
            // The race in progress keeps the card and the roster it runs
            // with: at every change of them, and when it has none yet (a
            // race just begun takes the night's as they stand). Its stamp
            // read once, after the change (which may have begun a race).
            const Connection::Result now = db_->exec("SELECT stamp FROM race_in_progress WHERE id = 1");
            if (now.rows() == 1) {
                const std::string stamp = now.at(0, 0);
                if (cardChanged) db_->exec("DELETE FROM race_posts WHERE race_stamp = $1", {stamp});
                db_->exec("INSERT INTO race_posts (race_stamp, post, pool, saddle, name) "
                          "SELECT $1, post, pool, saddle, name FROM card_posts "
                          "WHERE NOT EXISTS (SELECT 1 FROM race_posts WHERE race_stamp = $1)",
                          {stamp});
                if (rosterChanged) db_->exec("DELETE FROM race_bettors WHERE race_stamp = $1", {stamp});
                db_->exec("INSERT INTO race_bettors (race_stamp, line, number, name) "
                          "SELECT $1, line, number, name FROM roster "
                          "WHERE NOT EXISTS (SELECT 1 FROM race_bettors WHERE race_stamp = $1)",
                          {stamp});
            }
            // The posts that run, as the night's card says: bets are checked
            // against these, never against what a desk's folder holds.
            db_->exec("UPDATE race_in_progress SET posts_running = c.running FROM "
                      "(SELECT coalesce(array_agg(post ORDER BY post) FILTER (WHERE btrim(name) <> ''), '{}') "
                      "AS running, count(*) AS posts FROM card_posts) c "
                      "WHERE id = 1 AND c.posts > 0 AND posts_running IS DISTINCT FROM c.running");
            db_->exec("COMMIT");
            db_->depth = 0;
        } catch (...) {
            db_->rollback();
            throw;
        }
    } catch (const Lost& e) {
        // What this desk wrote was not shared: its copies are brought in
        // again from the server once it is back.
        listVersions_.clear();
        lostServer(ran ? "the change was made on this desk only and will be undone; make it again once the server "
                         "is back."
                       : "nothing was changed.");
    } catch (const Refused& e) {
        listVersions_.clear();
        throw FileError(errc::PermissionDenied, "The server of the night refused a change: " + e.message);
    } catch (...) {
        listVersions_.clear();
        throw;
    }
}

std::optional<std::vector<RecordedEntry>> PgMoneyStore::keptRecord() const
{
    return reading([&] {
        const Connection::Result r = db_->read(
            "SELECT number, stamp, coalesce(banner, ''), state FROM races WHERE state IS NOT NULL AND NOT set_aside "
            "ORDER BY number, began_at");
        std::vector<RecordedEntry> races;
        for (int i = 0; i < r.rows(); ++i)
            races.push_back({{toInt(r.at(i, 0)), r.at(i, 1)}, r.at(i, 2), std::string(r.at(i, 3)) == "CALLED OFF"});
        return std::optional<std::vector<RecordedEntry>>(std::move(races));
    });
}

void PgMoneyStore::recordRace(const RecordedEntry& race)
{
    talking("the race was not recorded.", "a change", [&] {
        db_->connect();
        db_->exec("UPDATE races SET state = $2, banner = $3 WHERE stamp = $1 AND state IS NULL",
                  {race.race.stamp, race.calledOff ? "CALLED OFF" : "RECORDED", race.banner});
        // A race with no card of its own yet runs with the night's.
        db_->exec("INSERT INTO race_posts (race_stamp, post, pool, saddle, name) "
                  "SELECT $1, post, pool, saddle, name FROM card_posts "
                  "WHERE NOT EXISTS (SELECT 1 FROM race_posts WHERE race_stamp = $1)",
                  {race.race.stamp});
        db_->exec("INSERT INTO race_bettors (race_stamp, line, number, name) "
                  "SELECT $1, line, number, name FROM roster "
                  "WHERE NOT EXISTS (SELECT 1 FROM race_bettors WHERE race_stamp = $1)",
                  {race.race.stamp});
    });
}

void PgMoneyStore::setRecordAside()
{
    talking("the night's record was not set aside.", "a change", [&] {
        db_->connect();
        db_->exec("UPDATE races SET set_aside = true WHERE state IS NOT NULL AND NOT set_aside");
    });
}

void PgMoneyStore::keepMovedRace(const RecordedEntry& race, const RaceValues& values)
{
    talking("the night's record was not moved.", "a change", [&] {
        db_->connect();
        const std::string& stamp = race.race.stamp;
        db_->exec("INSERT INTO races (stamp, number, state, banner) VALUES ($1, $2, $3, $4) "
                  "ON CONFLICT (stamp) DO UPDATE SET state = EXCLUDED.state, banner = EXCLUDED.banner",
                  {stamp, number(race.race.number), race.calledOff ? "CALLED OFF" : "RECORDED", race.banner});
        db_->exec("DELETE FROM race_posts WHERE race_stamp = $1", {stamp});
        db_->exec("DELETE FROM race_bettors WHERE race_stamp = $1", {stamp});
        for (std::size_t i = 0; i < values.card.size() && i < static_cast<std::size_t>(PostCount); ++i)
            db_->exec("INSERT INTO race_posts (race_stamp, post, pool, saddle, name) VALUES ($1, $2, $3, $4, $5)",
                      {stamp, number(static_cast<int>(i) + 1), values.card[i].pool, values.card[i].saddle,
                       values.card[i].name});
        for (std::size_t i = 0; i < values.roster.size(); ++i)
            db_->exec("INSERT INTO race_bettors (race_stamp, line, number, name) VALUES ($1, $2, $3, $4)",
                      {stamp, number(static_cast<int>(i) + 1), number(values.roster[i].number), values.roster[i].name});
        // Its money once: a move run again adds nothing.
        if (db_->exec("SELECT 1 FROM bets WHERE race_stamp = $1 LIMIT 1", {stamp}).rows() == 0)
            for (std::size_t i = 0; i < values.bets.size(); ++i) {
                const BetRecord& b = values.bets[i];
                db_->exec("INSERT INTO bets (race_stamp, bettor, post, code, amount_cents, desk, batch, taken_back) "
                          "VALUES ($1, $2, $3, $4, $5, $6, 'moved', $7)",
                          {stamp, number(b.bettor), number(b.post), number(b.code), number(toCents(b.amount)), desk_,
                           i < values.takenBack.size() && values.takenBack[i] ? "true" : "false"});
            }
        if (values.result)
            db_->exec("INSERT INTO results (race_stamp, race_number, win_post, place_post, show_post, house, recorded) "
                      "VALUES ($1, $2, $3, $4, $5, $6, true) ON CONFLICT (race_stamp) DO NOTHING",
                      {stamp, number(race.race.number), number(values.result->input.winPost),
                       number(values.result->input.placePost), number(values.result->input.showPost),
                       values.result->input.housePercent});
        for (const Payment& p : values.payments)
            db_->exec("INSERT INTO payments (race_number, race_stamp, bettor, name, amount_cents, desk, batch, "
                      "recorded) VALUES ($1, $2, $3, $4, $5, $6, 'moved', true) "
                      "ON CONFLICT (race_stamp, bettor) DO NOTHING",
                      {number(race.race.number), stamp, number(p.bettor), p.name, number(toCents(p.amount)), desk_});
    });
}

} // namespace stridemark
