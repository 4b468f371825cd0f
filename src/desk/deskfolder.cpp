// A desk's own folder on a night the hall's server keeps: nothing of the
// night stays in it, and nothing in it reaches the night but the card and
// roster typed in before the desk first met the server.

#include "deskfolder.h"

#include "nightcopy.h"


#include "core/datafiles.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace stridemark {

namespace {
// The identity of the shared night the desk's folder holds.
const char* const NightIdentityFile = "Shared night";
} // namespace


namespace {

// A folder that holds another night's files (or files from before it met
// this server) has them moved aside whole and told.
void keepFolderOfAnotherNight(const std::string& identity, RaceFolder& folder, std::vector<std::string>& told)
{
    const std::string mark = folder.file(NightIdentityFile);
    const bool marked = fileExists(mark);
    if (marked && readWholeFile(mark) == identity) return;
    // A folder of another night (or of a night from before desks marked
    // their folders) has all it holds of that night moved aside whole, so
    // that nothing of it reaches this night. A folder that never held a
    // night's money (a new desk's, with a card typed in) is simply taken on.
    std::vector<std::filesystem::path> night;
    bool money = marked;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.state.dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        const bool deskOwn = name == "Init" || name == "Stridemark.lock" || name == "Board" || name.ends_with(".pdf") ||
                             name.rfind("Kept ", 0) == 0;
        if (deskOwn) continue;
        night.push_back(entry.path());
        const bool card = name.rfind("Horses", 0) == 0 || name.rfind("Bettors", 0) == 0 || name == "Scratched";
        if (!card && !((name == "Bets" || name == "Betsbackup") && !fileHoldsRecords(entry.path().string())))
            money = true;
    }
    if (money && !night.empty()) {
        const std::string kept = freeFolderName(folder.state.dataDir + "Kept from another night");
        createDirectory(kept);
        for (const std::filesystem::path& path : night)
            renameFile(path.string(), kept + "/" + path.filename().string());
        told.push_back("This desk's folder held the files of another night (" + std::to_string(night.size()) +
                       " files and folders). They are kept in " + kept +
                       " and nothing of them reaches the hall's server: this desk shows the server's night.");
    }
    folder.files.writeSmallFile(mark, identity);
}

// A card and roster typed in the folder before the desk met the server
// become the night's when the server holds none yet, and leave the folder
// either way.
void takeListsTypedHere(NightStore& night, RaceFolder& folder)
{
    static const char* const Lists[] = {"Horses", "Horsesbackup", "Bettors", "Bettorsbackup", "Scratched"};
    if (std::none_of(std::begin(Lists), std::end(Lists), [&](const char* name) { return fileExists(folder.file(name)); }))
        return;
    const std::unique_ptr<NightInFolder> here = nightInFolder(folder.state.dataDir);
    NightStore& typed = here->store();
    night.changeLists([&](const ListsMoved&) {
        // A card and roster typed in before this desk met the server are the
        // night's when the server holds none yet; the server's rows, not
        // this folder, are what every desk's payoffs are checked by.
        if (const FileRead<HorseRow> card = typed.readCard(FileOp::HorsesRead);
            card.whole() && night.readCard(FileOp::HorsesRead).missing)
            night.keepCard(card.records, ListKeeper::CardForm::AsIs);
        if (const FileRead<BettorRow> roster = typed.readRoster(FileOp::BettorsRead, false);
            roster.whole() && night.readRoster(FileOp::BettorsRead, false).missing)
            night.keepRoster(roster.records, ListKeeper::Copy::Main);
    });
    // The desk's folder holds none of the night.
    for (const char* name : Lists)
        if (fileExists(folder.file(name))) deleteFileSynced(folder.file(name));
}

} // namespace

void takeDeskFolderIn(NightStore& night, RaceFolder& folder, std::vector<std::string>& told)
{
    const std::string identity = night.nightIdentity();
    if (identity.empty()) return; // the folder is the night itself
    // A folder of another night is moved aside before anything of the
    // server's night is brought into it.
    keepFolderOfAnotherNight(identity, folder, told);
    try {
        takeListsTypedHere(night, folder);
    } catch (const FileError&) {
        // The server away: told by the first action that needs it.
    }
}

bool readDeskInit(RaceFolder& folder)
{
    folder.files.close(InitChannel);
    folder.state.dataDir = folder.defaultFolder;
    if (!readInitFile(folder.state, folder.files, folder.defaultFolder + "Init")) return false;
    if (!folder.state.dataDir.empty() && folder.state.dataDir.back() != '/') folder.state.dataDir += '/';
    return true;
}

void writeDeskInit(RaceFolder& folder, int channel)
{
    folder.files.close(InitChannel);
    folder.writeInit(channel);
}

void makeFolder(const std::string& folder)
{
    try {
        if (folder.empty()) throwFileError(errc::PathNotFound);
        createDirectory(folder);
    } catch (const FileError& e) {
        if (e.code != errc::PathFileAccess) throw; // 75: the folder is there already
    }
}

std::string keepInNewFolder(RaceFolder& folder, const std::function<void(const std::string& into)>& keep)
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "Kept %Y-%m-%d %H.%M.%S", &local);
    const std::string kept = freeFolderName(folder.state.dataDir + stamp);
    const std::string building = kept + ".new";
    folder.passStep("kept");
    try {
        createDirectory(building);
        // The desk's settings with the night they were for.
        if (fileExists(folder.file("Init"))) copyFile(folder.file("Init"), building + "/Init");
        keep(building + "/");
        renameFile(building, kept);
    } catch (const FileError&) {
        std::error_code ec;
        std::filesystem::remove_all(building, ec);
        throw;
    }
    return kept.substr(folder.state.dataDir.size());
}

} // namespace stridemark
