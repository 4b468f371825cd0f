/*
 * Does the file and folder work under a race: it keeps the card and roster lists in a temporary
 * folder, rewrites files, writes Init, sets damaged files aside and tells listeners of changes.
 * keepListsApart makes the folder that the destructor removes. sharing runs a change as one
 * transaction, and nested calls join the outer one through sharingNames_.
 */
#include "racefolder.h"

#include "ledger.h"

#include "core/datafiles.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <unistd.h>

namespace stridemark {

RaceFolder::RaceFolder(std::string defaultFolder_, CurrencyFormat currency_)
    : defaultFolder(std::move(defaultFolder_)), currency(std::move(currency_))
{
}

RaceFolder::~RaceFolder()
{
    // Empty means that no folder was made. The error_code form below keeps a failed removal from
    // throwing out of the destructor.
    if (listsDir_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(listsDir_, ec);
}

void RaceFolder::keepListsApart()
{
    if (listsDir_.empty()) {
        // Those of a program that was killed (its process gone) are removed.
        std::error_code ec;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("stridemark-lists-", 0) != 0) continue;
            // 17 is the length of the prefix, and strtol stops at the next dash:
            // stridemark-lists-4321-a1B2c3 gives 4321.
            const long pid = std::strtol(name.c_str() + 17, nullptr, 10);
            std::error_code removing;
            // Signal 0 sends nothing and only tests for the process. ESRCH means it is gone; a
            // live process of another user gives EPERM and its folder stays. A pid of 0 would
            // address a process group, hence the first test.
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                std::filesystem::remove_all(entry.path(), removing);
        }
        std::string pattern =
            (temp / ("stridemark-lists-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        // mkdtemp writes the letters it chose into pattern itself, which then names the new
        // folder.
        if (!mkdtemp(pattern.data()))
            throw FileError(errc::PathFileAccess, "No folder could be made for the card and the roster: " + pattern,
                            FileOp::None);
        listsDir_ = pattern + "/";
    }
    for (const char* name : {"Horses", "Horsesbackup", "Bettors", "Bettorsbackup", "Scratched"}) {
        const std::string left = state.dataDir + name;
        if (!fileExists(left)) continue;
        copyFile(left, listsDir_ + name);
        // Deleted only after the copy, so a copy that throws leaves the list where it was.
        deleteFileSynced(left);
    }
}

std::string RaceFolder::localTime()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

void RaceFolder::addListener(RaceListener* listener)
{
    listeners_.push_back(listener);
}

void RaceFolder::removeListener(RaceListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void RaceFolder::notify(void (RaceListener::*change)())
{
    // A listener may stop listening while it is told (a screen closing).
    const std::vector<RaceListener*> listeners = listeners_;
    // The second look into listeners_ skips one that was removed during this round; one added
    // during it waits for the next notify.
    for (RaceListener* l : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) (l->*change)();
}

// The list of names grows as change runs: a nested call for Bets inside an outer one for Init
// leaves Bets, Init. If change throws, its own names are not added. Without shared, names goes
// unused.
void RaceFolder::sharing(const std::vector<std::string>& names, const std::function<void(bool)>& change)
{
    if (!shared) {
        change(false);
        return;
    }
    if (sharingNames_) {
        // Inside another such change: one transaction, whose files include these.
        change(false);
        sharingNames_->insert(sharingNames_->end(), names.begin(), names.end());
        return;
    }
    std::vector<std::string> all;
    sharingNames_ = &all;
    try {
        shared->change(listsDir(), all, [&](bool broughtIn) {
            change(broughtIn);
            all.insert(all.end(), names.begin(), names.end());
        });
    } catch (...) {
        // sharingNames_ points at a local, so it is cleared on both ways out; left set, the next
        // call would take itself for a nested one.
        sharingNames_ = nullptr;
        throw;
    }
    sharingNames_ = nullptr;
}

void RaceFolder::rewriteFile(const char* name, FileOp op, const std::vector<std::vector<Field>>& records)
{
    during(op, [&] {
        files.close(WorkChannel);
        files.openOutput(WorkChannel, file(name));
        try {
            for (const std::vector<Field>& record : records) files.writeRecord(WorkChannel, record);
        } catch (const FileError&) {
            files.close(WorkChannel); // drops the half-written new file; the old one stays
            throw;
        }
        files.close(WorkChannel);
    });
}

void RaceFolder::writeInit(int channel)
{
    writeInitFile(state, files, channel, file("Init"));
    // The same folder means the same Init, already written above. A failure above is thrown, while
    // one below becomes a notice.
    if (state.dataDir == defaultFolder) return;
    try {
        if (!directoryExists(defaultFolder)) createDirectory(defaultFolder);
        writeInitFile(state, files, channel, defaultFolder + "Init");
    } catch (const FileError& e) {
        // The race is in its own folder all the same; only the pointer to it
        // is lost, and the operator must know where the next start will look.
        notices.push_back("The race's files are in " + state.dataDir + ", but Init in the default folder " +
                          defaultFolder + " could not be written (" + std::to_string(e.code) + " " + e.description +
                          "), so the next start will not find them by itself: choose " + state.dataDir +
                          " again with Initialize Files (clearing nothing), or start with --data-dir " + state.dataDir +
                          ".");
    }
}

void RaceFolder::keepDamaged(const char* name, FileOp op)
{
    // A copy, unlike the rename in keepAside, so the file also stays under its own name.
    during(op, [&] { copyFile(file(name), file(std::string(name) + ".damaged")); });
}

std::string RaceFolder::keepAside(const char* name, const char* suffix)
{
    const std::string kept = keptAsidePath(file(name), suffix);
    renameFile(file(name), kept);
    // Returns the name without the folder: with dataDir /race/ (6 characters), /race/Bets.old
    // becomes Bets.old.
    return kept.substr(state.dataDir.size());
}

} // namespace stridemark
