/*
 * Carries out the file steps and notifications that the parts of the race share. Whole-file
 * rewrites go through the work channel and take effect when it closes. Init is written in the
 * race's folder first and then in the default one, where a failure becomes a notice instead of an
 * error. File names are appended directly to the folder, so folder strings must end with a
 * separator.
 */
#include "racefolder.h"


#include "core/datafiles.h"

#include <algorithm>
#include <ctime>

namespace stridemark {

RaceFolder::RaceFolder(std::string defaultFolder_, CurrencyFormat currency_)
    : defaultFolder(std::move(defaultFolder_)), currency(std::move(currency_))
{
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

// The pointer is not owned, so a listener must be removed before it is destroyed. One added twice
// is told twice, and removeListener drops both entries.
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
    // The search skips a listener that an earlier one removed in this round; one added meanwhile
    // waits for the next change.
    for (RaceListener* l : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) (l->*change)();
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
        // Closing puts the new file in place, so it stays inside during() to have its failure
        // marked with op too.
        files.close(WorkChannel);
    });
}

void RaceFolder::writeInit(int channel)
{
    writeInitFile(state, files, channel, file("Init"));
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
    during(op, [&] { copyFile(file(name), file(std::string(name) + ".damaged")); });
}

std::string RaceFolder::keepAside(const char* name, const char* suffix)
{
    const std::string kept = keptAsidePath(file(name), suffix);
    renameFile(file(name), kept);
    // Cuts off the folder: with dataDir "/r/", "/r/Bets.damaged" is returned as "Bets.damaged".
    return kept.substr(state.dataDir.size());
}

} // namespace stridemark
