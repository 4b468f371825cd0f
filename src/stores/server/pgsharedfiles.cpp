#include "stores/server/pgconnection.h"

#include "race/readers.h"

#include "core/datafiles.h"
#include "core/filechannels.h"

#include <algorithm>

namespace stridemark {

using namespace pg;

namespace {

std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "\\x";
    text.reserve(2 + bytes.size() * 2);
    for (const unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}


// The file written whole beside and renamed over the old one, its folder
// (a race's folder in the night's record) made when missing.
void bringFileIn(const std::string& dataDir, const std::string& name, const std::optional<std::string>& content)
{
    const std::string path = dataDir + name;
    if (!content) {
        if (fileExists(path)) deleteFileSynced(path);
        return;
    }
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos && !directoryExists(dataDir + name.substr(0, slash))) {
        try {
            createDirectory(dataDir + name.substr(0, slash));
        } catch (const FileError& e) {
            if (e.code != errc::PathFileAccess) throw;
        }
    }
    replaceFile(path, *content);
}

} // namespace

std::vector<std::string> PgMoneyStore::bringInLocked(const std::string& dataDir)
{
    std::vector<std::string> names;
    const Connection::Result versions = db_->exec("SELECT name, version FROM shared_files");
    std::vector<std::string> stale;
    for (int i = 0; i < versions.rows(); ++i) {
        const auto known = fileVersions_.find(versions.at(i, 0));
        if (known == fileVersions_.end() || known->second != std::stoll(versions.at(i, 1)))
            stale.push_back(versions.at(i, 0));
    }
    if (stale.empty()) return names;
    std::string array = "{";
    for (const std::string& name : stale) {
        if (array.size() > 1) array += ',';
        array += '"';
        for (const char c : name) {
            if (c == '"' || c == '\\') array += '\\';
            array += c;
        }
        array += '"';
    }
    array += '}';
    const Connection::Result files =
        db_->exec("SELECT name, content, version FROM shared_files WHERE name = ANY($1::text[])", {array});
    for (int i = 0; i < files.rows(); ++i) {
        const std::string name = files.at(i, 0);
        // Only names a desk of this program wrote, inside the folder.
        if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) continue;
        bringFileIn(dataDir, name,
                    files.null(i, 1) ? std::nullopt : std::optional<std::string>(bytesOf(files.at(i, 1))));
        fileVersions_[name] = std::stoll(files.at(i, 2));
        names.push_back(name);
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
            // A new bettor's number must not be one the bets already use.
            if (std::find(names.begin(), names.end(), "Bettors") != names.end()) mirrorToFolder(dataDir);
            ran = true;
            change(!brought.empty());
            for (const std::string& name : names) {
                const std::string path = dataDir + name;
                const bool there = fileExists(path);
                const std::string content = there ? readWholeFile(path) : std::string();
                const Connection::Result now = db_->exec("SELECT content FROM shared_files WHERE name = $1", {name});
                const bool shared = now.rows() == 1 && !now.null(0, 0);
                if (there == shared && (!there || bytesOf(now.at(0, 0)) == content)) continue;
                const Connection::Result written =
                    db_->exec("INSERT INTO shared_files (name, content, version) VALUES ($1, $2::bytea, "
                              "nextval('shared_versions')) "
                              "ON CONFLICT (name) DO UPDATE SET content = EXCLUDED.content, version = EXCLUDED.version "
                              "RETURNING version",
                              {name, there ? hexOf(content) : std::string()});
                if (!there) db_->exec("UPDATE shared_files SET content = NULL WHERE name = $1", {name});
                fileVersions_[name] = std::stoll(written.at(0, 0));
                // Bets are taken on this card from now on, and only from
                // desks that have seen it.
                if (name == "Horses")
                    db_->exec("UPDATE race_in_progress SET card_version = $1 WHERE id = 1", {written.at(0, 0)});
            }
            // The race in progress keeps the card and the roster it runs with.
            db_->exec("UPDATE races r SET card = (SELECT content FROM shared_files WHERE name = 'Horses'), "
                      "roster = (SELECT content FROM shared_files WHERE name = 'Bettors') "
                      "FROM race_in_progress p WHERE p.id = 1 AND r.stamp = p.stamp AND (r.card, r.roster) IS "
                      "DISTINCT FROM ((SELECT content FROM shared_files WHERE name = 'Horses'), "
                      "(SELECT content FROM shared_files WHERE name = 'Bettors'))");
            // The posts that run, as the night's card says: bets are checked
            // against these, never against what a desk's folder holds.
            const Connection::Result card =
                db_->exec("SELECT content FROM shared_files WHERE name = 'Horses' AND content IS NOT NULL");
            if (card.rows() == 1) {
                const FileRead<HorseRow> rows = parseCard(bytesOf(card.at(0, 0)), FileOp::HorsesRead);
                if (rows.whole()) {
                    std::string running = "{";
                    for (std::size_t i = 0; i < rows.records.size(); ++i)
                        if (rows.records[i].name.find_first_not_of(' ') != std::string::npos)
                            running += (running.size() > 1 ? "," : "") + std::to_string(i + 1);
                    running += "}";
                    db_->exec("UPDATE race_in_progress SET posts_running = $1::integer[] "
                              "WHERE id = 1 AND posts_running IS DISTINCT FROM $1::integer[]",
                              {running});
                }
            }
            db_->exec("COMMIT");
            db_->depth = 0;
        } catch (...) {
            db_->rollback();
            throw;
        }
    } catch (const Lost& e) {
        // What this desk wrote was not shared: its copies are brought in
        // again from the server once it is back.
        for (const std::string& name : names) fileVersions_.erase(name);
        lostServer(ran ? "the change was made on this desk only and will be undone; make it again once the server "
                         "is back."
                       : "nothing was changed.");
    } catch (const Refused& e) {
        for (const std::string& name : names) fileVersions_.erase(name);
        throw FileError(errc::PermissionDenied, "The server of the night refused a change: " + e.message);
    } catch (...) {
        for (const std::string& name : names) fileVersions_.erase(name);
        throw;
    }
}

} // namespace stridemark
