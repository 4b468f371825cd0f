#include "stores/files/nightfile.h"

#include "core/filechannels.h"
#include "core/fileerror.h"

namespace stridemark {

std::optional<RaceInProgress> readNightFile(const std::string& path)
{
    if (!fileExists(path)) return std::nullopt;
    const std::string text = readWholeFile(path);
    // A rewrite creates the file before it writes it beside and renames it:
    // an empty Night is a first write cut off, as good as none.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    RecordReader reader(text);
    RaceInProgress night;
    night.race.number = reader.readWhole();
    if (night.race.number < 1 || night.race.number > MaxRaceNumber) throwFileError(errc::Overflow);
    if (reader.atEnd()) return night;
    night.race.stamp = reader.readText();
    const std::optional<Phase> phase = phaseFromName(reader.readText());
    if (!phase || !reader.atEnd()) throwFileError(errc::TypeMismatch);
    night.phase = *phase;
    return night;
}

std::vector<Field> nightFields(const RaceInProgress& night)
{
    return {Field::numberField(night.race.number), Field::textField(night.race.stamp),
            Field::textField(phaseName(night.phase))};
}

} // namespace stridemark
