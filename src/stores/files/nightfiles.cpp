/*
 * Turns race data into folder names and Summary records and reads a Summary back. folderSafe and
 * racePrefix each give one piece of a name and touch no disk. summaryRecord and readSummary must
 * agree on field order, since nothing in the record names its fields.
 */
#include "stores/files/nightfiles.h"

#include "core/datafiles.h"
#include "core/filechannels.h"
#include "core/recordform.h"

#include <cstdio>
#include <filesystem>

namespace stridemark::nightfiles {

// Works byte by byte: a character outside the kept set gives one underscore per byte, so "Gala:
// Night/2 " becomes "Gala_ Night_2". The cut comes before the trim, so the result can be shorter
// than the limit, or empty.
std::string folderSafe(const std::string& banner)
{
    std::string safe;
    for (const char c : banner) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                          c == '-' || c == '_';
        safe += keep ? c : '_';
        if (safe.size() == BannerInFolderName) break;
    }
    while (!safe.empty() && safe.back() == ' ') safe.pop_back();
    return safe;
}

std::string racePrefix(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "Race %02d", number);
    return text;
}

std::string summaryRecord(const RaceIdentity& race, const std::string& banner, bool calledOff, const RaceBook& book)
{
    return formatRecord({Field::numberField(race.number), Field::textField(banner), Field::numberField(calledOff ? 1 : 0),
                         Field::numberField(fromCents(book.bet)), Field::numberField(fromCents(book.refunded)),
                         Field::numberField(fromCents(book.paid)), Field::numberField(fromCents(book.owed)),
                         Field::numberField(fromCents(book.raised)), Field::textField(race.stamp)});
}

SummaryRecord readSummary(const std::string& path)
{
    RecordReader r(readWholeFile(path));
    SummaryRecord s;
    s.race.number = r.readWhole();
    // Checked before the other fields are read, so a bad number is reported as Overflow even if
    // the rest is damaged too.
    if (s.race.number < 1 || s.race.number > MaxRaceNumber) throwFileError(errc::Overflow);
    s.banner = r.readText();
    s.calledOff = r.readWhole() != 0;
    // Bet, refunded, paid, owed and raised are read only to reach the stamp behind them. A record
    // that ends here leaves the stamp as it was constructed.
    for (int figure = 0; figure < 5; ++figure) r.readNumber();
    if (!r.atEnd()) s.race.stamp = r.readText();
    return s;
}

// Both the ".new" ending and the prefix are required, so finished folders and plain files stay. A
// data folder that cannot be opened gives an empty loop.
void removeBuildingFolders(const std::string& dataDir)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name.ends_with(".new") &&
            (name.rfind("Race ", 0) == 0 || name.rfind("Kept ", 0) == 0))
            std::filesystem::remove_all(entry.path(), ec);
    }
}

} // namespace stridemark::nightfiles
