// The card, the roster and the scratches as the data folder's files: Horses
// and Horsesbackup, Bettors and Bettorsbackup, Scratched. A card or roster
// read from a damaged file is kept beside it as NAME.damaged, and its backup
// is then left as it was, so that Use Backup Files can still bring it back.

#include "stores/files/filenightstore.h"

#include "stores/files/listfiles.h"

#include "core/datafiles.h"
#include "core/money.h"
#include "core/recordform.h"

namespace stridemark {

namespace {

std::vector<std::vector<Field>> cardRecords(const std::vector<HorseRow>& card, bool padSaddle)
{
    std::vector<std::vector<Field>> records;
    for (HorseRow h : card) {
        if (padSaddle) h.saddle = padRight(h.saddle, 2);
        records.push_back(horseRecordFields(h));
    }
    return records;
}

std::vector<std::vector<Field>> rosterRecords(const std::vector<BettorRow>& roster)
{
    std::vector<std::vector<Field>> records;
    for (const BettorRow& row : roster) records.push_back(bettorRecordFields(row));
    return records;
}

} // namespace

FileRead<HorseRow> FileNightStore::readCard(FileOp op)
{
    return stridemark::readCard(folder_.file("Horses"), op);
}

FileRead<BettorRow> FileNightStore::readRoster(FileOp op, bool startWhenMissing)
{
    FileRead<BettorRow> read = stridemark::readRoster(folder_.file("Bettors"), op);
    if (read.missing && startWhenMissing) {
        during(op, [&] {
            folder_.files.close(WorkChannel);
            folder_.files.openOutput(WorkChannel, folder_.file("Bettors"));
            folder_.files.close(WorkChannel);
        });
        return {};
    }
    return read;
}

std::vector<ScratchLine> FileNightStore::readScratches()
{
    std::vector<ScratchLine> lines;
    try {
        if (!fileExists(folder_.file("Scratched"))) return lines;
        lines = parseScratches(readWholeFile(folder_.file("Scratched")));
    } catch (const FileError&) {
        // Unreadable: no horse is shown as scratched.
    }
    return lines;
}

std::string FileNightStore::openCard(std::vector<HorseRow>& card)
{
    FileRead<HorseRow> read = readCard(FileOp::CardRead);
    if (const int bad = firstBadPool(read.records); bad != 0) {
        read.records.resize(static_cast<std::size_t>(bad - 1));
        read.failure = FileError(errc::TypeMismatch, errorDescription(errc::TypeMismatch), FileOp::CardRead);
    }
    std::string notice;
    cardFromDamagedFile_ = read.failure && !read.missing;
    if (cardFromDamagedFile_) {
        // The damaged card is kept: the backup may not hold the latest
        // update, and what the file still holds may be worth reading.
        during(FileOp::HorsesWrite, [&] { copyFile(folder_.file("Horses"), folder_.file("Horses.damaged")); });
        const int from = static_cast<int>(read.records.size()) + 1;
        notice = "The Horses file could not be read whole (" + std::to_string(read.failure->code) + " " +
                 read.failure->description + "). Posts " + std::to_string(from) +
                 " to 21 were reset and Horses was written again; the damaged file is kept as "
                 "Horses.damaged in the data folder.\n\nTo bring back the card as it was last updated, use "
                 "Use Backup Files on the main menu and replace Horses with Horsesbackup.";
    }
    card = read.records;
    for (int post = static_cast<int>(card.size()) + 1; post <= PostCount; ++post) card.push_back(blankCardRow(post));
    // A missing Horses file is a new race: its blank card is written silently.
    if (read.failure) folder_.rewriteFile("Horses", FileOp::HorsesWrite, cardRecords(card, false));
    return notice;
}

FileRead<BettorRow> FileNightStore::openRoster()
{
    rosterFromDamagedFile_ = false;
    toldBackupKept_ = false;
    const bool existed = fileExists(folder_.file("Bettors"));
    FileRead<BettorRow> read = readRoster(FileOp::RosterRead, true);
    // Clearing the roster removes Bettors, and Initialize empties both
    // files: an empty Bettors beside a backup with names has lost them.
    if (existed && !read.failure && !fileHoldsRecords(folder_.file("Bettors")) &&
        fileHoldsRecords(folder_.file("Bettorsbackup"))) {
        try {
            throwFileError(errc::InputPastEnd);
        } catch (const FileError& e) {
            read.failure = e;
        }
    }
    if (!read.failure || !existed) return read;
    // Only a file that is there can stop part-way. Keep it, and keep the
    // backup that can bring the roster back from being overwritten by the
    // part that could be read.
    rosterFromDamagedFile_ = true;
    try {
        folder_.keepDamaged("Bettors", FileOp::BettorsWrite);
    } catch (const FileError& e) {
        read.failure = e;
        return read;
    }
    folder_.notices.push_back("The Bettors file could not be read whole; the names after the damage are not shown. "
                              "The damaged file is kept as Bettors.damaged in the data folder. When you leave this "
                              "screen only Bettors is saved: Bettorsbackup is left as it was, so Use Backup Files "
                              "on the main menu can still bring back the roster from it.");
    return read;
}

void FileNightStore::keepCard(const std::vector<HorseRow>& card, CardForm form)
{
    if (form == CardForm::Cleared) {
        // The post is written as a bare number here, as a cleared card always was.
        std::vector<std::vector<Field>> records;
        for (int p = 1; p <= PostCount; ++p)
            records.push_back(
                {Field::numberField(p), Field::textField("0"), Field::textField(""), Field::textField("")});
        folder_.rewriteFile("Horses", FileOp::HorsesWrite, records);
        return;
    }
    const bool padSaddle = form == CardForm::Saved;
    folder_.rewriteFile("Horses", FileOp::HorsesWrite, cardRecords(card, padSaddle));
    // A card read from a damaged Horses leaves the backup that can restore it.
    if (cardFromDamagedFile_) {
        if (form == CardForm::Saved)
            folder_.notices.push_back(
                "Horses was saved. Horsesbackup was left as it was, because the card came from a damaged "
                "Horses file (kept as Horses.damaged). Use Backup Files on the main menu brings back the "
                "card from Horsesbackup.");
        return;
    }
    folder_.rewriteFile("Horsesbackup", FileOp::HorsesbackupWrite, cardRecords(card, padSaddle));
}

void FileNightStore::keepRoster(const std::vector<BettorRow>& roster, Copy copy)
{
    if (copy == Copy::Main) {
        folder_.rewriteFile("Bettors", FileOp::BettorsWrite, rosterRecords(roster));
        return;
    }
    if (rosterFromDamagedFile_) {
        if (!toldBackupKept_)
            folder_.notices.push_back("Bettors was saved. Bettorsbackup was left as it was, because the roster came "
                                      "from a damaged Bettors file (kept as Bettors.damaged).");
        toldBackupKept_ = true;
        return;
    }
    folder_.rewriteFile("Bettorsbackup", FileOp::BettorsbackupWrite, rosterRecords(roster));
}

void FileNightStore::dropRoster()
{
    during(FileOp::BettorsWrite, [&] {
        folder_.files.close(WorkChannel);
        deleteFile(folder_.file("Bettors"));
    });
}

void FileNightStore::clearLists(bool card, bool roster)
{
    auto empty = [this](const char* name) {
        folder_.passStep(name);
        folder_.files.close(WorkChannel);
        folder_.files.openOutput(WorkChannel, folder_.file(name));
        folder_.files.close(WorkChannel);
    };
    if (card) {
        empty("Horses");
        empty("Horsesbackup");
        // A new race's card: the blank rows, ready for the race card screen.
        std::vector<HorseRow> blank;
        for (int post = 1; post <= PostCount; ++post) blank.push_back(blankCardRow(post));
        folder_.rewriteFile("Horses", FileOp::HorsesWrite, cardRecords(blank, false));
    }
    if (roster) {
        empty("Bettors");
        empty("Bettorsbackup");
    }
}

void FileNightStore::keepScratch(const ScratchLine& line)
{
    appendToFile(folder_.file("Scratched"), scratchRecord(line));
}

void FileNightStore::changeLists(const std::function<void(const ListsMoved&)>& change)
{
    // One desk has the folder to itself: nobody else changes the lists.
    change({});
}

} // namespace stridemark
