// The card, the roster, the scratches and the night's record as the server's
// rows. Each list has a version in the night's row that moves on with every
// change of it: a desk knows the version it last read, and a change made on
// a list another desk changed since is told so, under the lock every
// change of the night takes. Each race keeps its own card and roster as
// rows, and a race kept in the night's record is a state of its row: no
// folder of a desk holds any of the night.

#include "stores/server/pgconnection.h"

#include "desk/readers.h"
#include "desk/nightcopy.h"

#include "core/datafiles.h"
#include "core/money.h"
#include "core/recordform.h"

#include <algorithm>
#include <filesystem>

namespace stridemark {

using namespace pg;

namespace {

// Each list's version column in the night's row, by the key the desk keeps
// the version it last read under.
struct ListVersion {
    const char* key;
    const char* column;
};
constexpr ListVersion CardVersion{"card", "card_version"};
constexpr ListVersion RosterVersion{"roster", "roster_version"};
constexpr ListVersion ScratchesVersion{"scratches", "scratches_version"};

FileError missingList(FileOp op)
{
    return FileError(errc::FileNotFound, errorDescription(errc::FileNotFound), op);
}

} // namespace

std::vector<HorseRow> PgNightStore::cardRows(const char* table, const std::string& stamp) const
{
    const std::string sql = std::string("SELECT post, pool, saddle, name FROM ") + table +
                            (stamp.empty() ? " ORDER BY post" : " WHERE race_stamp = $1 ORDER BY post");
    const Connection::Result r = stamp.empty() ? db_->look(sql) : db_->look(sql, {stamp});
    std::vector<HorseRow> card;
    for (int i = 0; i < r.rows(); ++i) card.push_back({r.at(i, 0), r.at(i, 1), r.at(i, 2), r.at(i, 3)});
    return card;
}

std::vector<BettorRow> PgNightStore::rosterRows(const char* table, const std::string& stamp) const
{
    const std::string sql = std::string("SELECT number, name FROM ") + table +
                            (stamp.empty() ? " ORDER BY line" : " WHERE race_stamp = $1 ORDER BY line");
    const Connection::Result r = stamp.empty() ? db_->look(sql) : db_->look(sql, {stamp});
    std::vector<BettorRow> roster;
    for (int i = 0; i < r.rows(); ++i) roster.push_back({toInt(r.at(i, 0)), r.at(i, 1)});
    return roster;
}

void PgNightStore::sawList(const char* key, const std::string& version)
{
    listVersions_[key] = std::stoll(version);
}

ListsMoved PgNightStore::listsMovedSince()
{
    ListsMoved moved;
    const Connection::Result v = db_->exec("SELECT card_version, roster_version, scratches_version FROM night");
    if (v.rows() != 1) return moved;
    const auto movedOn = [&](const ListVersion& list, int column) {
        const long long version = std::stoll(v.at(0, column));
        const auto seen = listVersions_.find(list.key);
        // Nothing kept yet is nothing to have missed.
        return seen == listVersions_.end() ? version != 0 : seen->second != version;
    };
    moved.card = movedOn(CardVersion, 0);
    moved.roster = movedOn(RosterVersion, 1);
    moved.scratches = movedOn(ScratchesVersion, 2);
    return moved;
}

FileRead<HorseRow> PgNightStore::readCard(FileOp op)
{
    return reading([&] {
        // One statement: the version read is the version of these rows.
        const Connection::Result r = db_->look(
            "SELECT n.card_version, c.post, c.pool, c.saddle, c.name FROM night n "
            "LEFT JOIN card_posts c ON true ORDER BY c.post");
        FileRead<HorseRow> read;
        if (r.rows() > 0) sawList(CardVersion.key, r.at(0, 0));
        if (r.rows() == 0 || r.null(0, 1)) {
            read.missing = true;
            read.failure = missingList(op);
            return read;
        }
        for (int i = 0; i < r.rows(); ++i) read.records.push_back({r.at(i, 1), r.at(i, 2), r.at(i, 3), r.at(i, 4)});
        return read;
    });
}

FileRead<BettorRow> PgNightStore::readRoster(FileOp op, bool)
{
    return reading([&] {
        const Connection::Result r = db_->look(
            "SELECT n.roster_version, b.number, b.name FROM night n LEFT JOIN roster b ON true ORDER BY b.line");
        FileRead<BettorRow> read;
        if (r.rows() > 0) sawList(RosterVersion.key, r.at(0, 0));
        // A roster saved empty is an empty roster; none ever kept is none.
        if (r.rows() == 0 || (r.null(0, 1) && std::stoll(r.at(0, 0)) == 0)) {
            read.missing = true;
            read.failure = missingList(op);
            return read;
        }
        for (int i = 0; i < r.rows(); ++i)
            if (!r.null(i, 1)) read.records.push_back({toInt(r.at(i, 1)), r.at(i, 2)});
        return read;
    });
}

std::vector<ScratchLine> PgNightStore::readScratches()
{
    return reading([&] {
        const Connection::Result r = db_->look(
            "SELECT n.scratches_version, s.race_number, s.race_stamp, s.post, s.saddle, s.name FROM night n "
            "LEFT JOIN scratches s ON true ORDER BY s.line");
        std::vector<ScratchLine> lines;
        if (r.rows() > 0) sawList(ScratchesVersion.key, r.at(0, 0));
        for (int i = 0; i < r.rows(); ++i)
            if (!r.null(i, 1))
                lines.push_back({toInt(r.at(i, 1)), r.at(i, 2), toInt(r.at(i, 3)), r.at(i, 4), r.at(i, 5)});
        return lines;
    });
}

std::string PgNightStore::openCard(std::vector<HorseRow>& card)
{
    const FileRead<HorseRow> read = readCard(FileOp::CardRead);
    if (read.failure && !read.missing) throw *read.failure;
    card = read.records;
    for (int post = static_cast<int>(card.size()) + 1; post <= PostCount; ++post) card.push_back(blankCardRow(post));
    // None kept yet: the blank card of a new race is the night's.
    if (read.missing) keepCard(card, CardForm::AsIs);
    return {};
}

FileRead<BettorRow> PgNightStore::openRoster()
{
    FileRead<BettorRow> read = readRoster(FileOp::RosterRead, true);
    if (read.missing) read = {};
    return read;
}

long long PgNightStore::nextListVersion(const char* key, const char* column)
{
    const Connection::Result v =
        db_->exec(std::string("UPDATE night SET ") + column + " = nextval('list_versions') RETURNING " + column);
    const long long version = std::stoll(v.at(0, 0));
    listVersions_[key] = version;
    return version;
}

void PgNightStore::keepCard(const std::vector<HorseRow>& given, CardForm form)
{
    std::vector<HorseRow> card;
    for (int post = 1; post <= PostCount; ++post) {
        HorseRow h = form == CardForm::Cleared || static_cast<std::size_t>(post) > given.size()
                         ? HorseRow{std::to_string(post), "0", "", ""}
                         : given[static_cast<std::size_t>(post - 1)];
        if (form == CardForm::Saved) h.saddle = padRight(h.saddle, 2);
        card.push_back(std::move(h));
    }
    changeLists([&](const ListsMoved&) {
        const std::vector<HorseRow> now = cardRows("card_posts", {});
        const auto same = [](const HorseRow& a, const HorseRow& b) {
            return a.pool == b.pool && a.saddle == b.saddle && a.name == b.name;
        };
        if (now.size() == card.size() && std::equal(now.begin(), now.end(), card.begin(), same)) return;
        db_->exec("DELETE FROM card_posts");
        for (std::size_t i = 0; i < card.size(); ++i)
            db_->exec("INSERT INTO card_posts (post, pool, saddle, name) VALUES ($1, $2, $3, $4)",
                      {number(static_cast<int>(i) + 1), card[i].pool, card[i].saddle, card[i].name});
        const long long version = nextListVersion(CardVersion.key, CardVersion.column);
        // Bets are taken on this card from now on, and only from desks that
        // have seen it.
        db_->exec("UPDATE race_in_progress SET card_version = $1 WHERE id = 1", {number(version)});
        cardKept_ = true;
    });
}

void PgNightStore::keepRoster(const std::vector<BettorRow>& roster, Copy copy)
{
    // The server's rows are the one copy.
    if (copy == Copy::Backup) return;
    changeLists([&](const ListsMoved&) {
        const std::vector<BettorRow> now = rosterRows("roster", {});
        const auto same = [](const BettorRow& a, const BettorRow& b) { return a.number == b.number && a.name == b.name; };
        const bool kept = db_->exec("SELECT roster_version FROM night").at(0, 0) != std::string("0");
        if (kept && now.size() == roster.size() && std::equal(now.begin(), now.end(), roster.begin(), same)) return;
        db_->exec("DELETE FROM roster");
        for (std::size_t i = 0; i < roster.size(); ++i)
            db_->exec("INSERT INTO roster (line, number, name) VALUES ($1, $2, $3)",
                      {number(static_cast<int>(i) + 1), number(roster[i].number), roster[i].name});
        nextListVersion(RosterVersion.key, RosterVersion.column);
        rosterKept_ = true;
    });
}

void PgNightStore::clearLists(bool card, bool roster)
{
    changeLists([&](const ListsMoved&) {
        if (card) {
            std::vector<HorseRow> blank;
            for (int post = 1; post <= PostCount; ++post) blank.push_back(blankCardRow(post));
            keepCard(blank, CardForm::AsIs);
        }
        if (roster) keepRoster({}, Copy::Main);
    });
}

void PgNightStore::keepScratch(const ScratchLine& line)
{
    changeLists([&](const ListsMoved&) {
        db_->exec("INSERT INTO scratches (line, race_number, race_stamp, post, saddle, name) "
                  "SELECT coalesce(max(line), 0) + 1, $1, $2, $3, $4, $5 FROM scratches",
                  {number(line.raceNumber), line.stamp, number(line.post), line.saddle, line.name});
        nextListVersion(ScratchesVersion.key, ScratchesVersion.column);
    });
}

ListsMoved PgNightStore::takeListChanges()
{
    return talking("the card and the roster may not show the other desks' changes yet.", "a read", [&] {
        db_->connect();
        return listsMovedSince();
    });
}

void PgNightStore::changeLists(const std::function<void(const ListsMoved&)>& change)
{
    // Inside another change of the lists: part of that one.
    if (listsChanging_) {
        change({});
        return;
    }
    bool ran = false;
    listsChanging_ = true;
    cardKept_ = rosterKept_ = false;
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
            const ListsMoved moved = listsMovedSince();
            ran = true;
            change(moved);
            // The race in progress keeps the card and the roster it runs
            // with: at every change of them, and when it has none yet (a
            // race just begun takes the night's as they stand). Its stamp
            // read once, after the change (which may have begun a race).
            const Connection::Result now = db_->exec("SELECT stamp FROM race_in_progress WHERE id = 1");
            if (now.rows() == 1) {
                const std::string stamp = now.at(0, 0);
                if (cardKept_) db_->exec("DELETE FROM race_posts WHERE race_stamp = $1", {stamp});
                db_->exec("INSERT INTO race_posts (race_stamp, post, pool, saddle, name) "
                          "SELECT $1, post, pool, saddle, name FROM card_posts "
                          "WHERE NOT EXISTS (SELECT 1 FROM race_posts WHERE race_stamp = $1)",
                          {stamp});
                if (rosterKept_) db_->exec("DELETE FROM race_bettors WHERE race_stamp = $1", {stamp});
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
        listsChanging_ = false;
    } catch (const Lost& e) {
        // What this desk kept was not: its lists are read again from the
        // server once it is back.
        listsChanging_ = false;
        listVersions_.clear();
        lostServer(ran ? "the change was not made; make it again once the server is back." : "nothing was changed.");
    } catch (const Refused& e) {
        listsChanging_ = false;
        listVersions_.clear();
        throw FileError(errc::PermissionDenied, "The server of the night refused a change: " + e.message);
    } catch (...) {
        listsChanging_ = false;
        listVersions_.clear();
        throw;
    }
}

std::vector<RecordedEntry> PgNightStore::keptRecord() const
{
    return reading([&] {
        const Connection::Result r = db_->look(
            "SELECT number, stamp, coalesce(banner, ''), state FROM races WHERE state IS NOT NULL AND NOT set_aside "
            "ORDER BY number, began_at");
        std::vector<RecordedEntry> races;
        for (int i = 0; i < r.rows(); ++i)
            races.push_back({{toInt(r.at(i, 0)), r.at(i, 1)}, r.at(i, 2), std::string(r.at(i, 3)) == "CALLED OFF", {}});
        return races;
    });
}

void PgNightStore::recordRace(const RecordedEntry& race)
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

void PgNightStore::setRecordAside(const std::string& keptFolder)
{
    // A copy of the record as files in the kept folder, unless a run cut
    // off part-way made it already.
    bool copied = false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(keptFolder, ec))
        copied = copied || entry.path().filename().string().rfind("Race ", 0) == 0;
    if (!copied) {
        const std::unique_ptr<NightInFolder> kept = nightInFolder(keptFolder);
        copyRecord(*this, kept->store());
    }
    talking("the night's record was not set aside.", "a change", [&] {
        db_->connect();
        db_->exec("UPDATE races SET set_aside = true WHERE state IS NOT NULL AND NOT set_aside");
    });
}

void PgNightStore::keepMovedRace(const RecordedEntry& race, const RaceValues& values)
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
