/*
 * Converts horse, bet and bettor records to structs and back, and loads or saves the banner and
 * data folder held in RaceState. Each reader takes fields in the order its matching field list
 * gives them, so the two must change together.
 */
#include "datafiles.h"

#include <cmath>
#include <limits>

namespace stridemark {

// Adds no separator, so dataDir must already end with one: "/night/" and "Bets" give
// "/night/Bets".
std::string dataFile(const RaceState& race, const char* name) { return race.dataDir + name; }

HorseRow readHorseRecord(RecordReader& reader)
{
    HorseRow h;
    h.post = reader.readText();
    h.pool = reader.readText();
    h.saddle = reader.readText();
    h.name = reader.readText();
    return h;
}

std::vector<Field> horseRecordFields(const HorseRow& horse)
{
    return {Field::textField(horse.post), Field::textField(horse.pool), Field::textField(horse.saddle),
            Field::textField(horse.name)};
}

BetRecord readBetRecord(RecordReader& reader)
{
    BetRecord bet;
    // The row 2,4,1,5 becomes bettor 2, post 4, code 1, amount 5.
    bet.bettor = reader.readWhole();
    bet.post = reader.readWhole();
    bet.code = reader.readWhole();
    bet.amount = reader.readNumber();
    // The amount is kept as a single-precision number: one it cannot hold
    // is an overflow, not a bet.
    if (std::fabs(bet.amount) > std::numeric_limits<float>::max()) throwFileError(errc::Overflow);
    return bet;
}

std::vector<Field> betRecordFields(const BetRecord& bet)
{
    return {Field::numberField(bet.bettor), Field::numberField(bet.post), Field::numberField(bet.code),
            Field::singleField(bet.amount)};
}

BettorRow readBettorRecord(RecordReader& reader)
{
    BettorRow row;
    row.number = reader.readWhole();
    row.name = reader.readText();
    return row;
}

std::vector<Field> bettorRecordFields(const BettorRow& bettor)
{
    return {Field::numberField(bettor.number), Field::textField(bettor.name)};
}

} // namespace stridemark

namespace stridemark {

bool readInitFile(RaceState& race, FileChannels& files, const std::string& path)
{
    files.close(InitChannel);
    try {
        files.openInput(InitChannel, path);
    } catch (const FileError&) {
        return false;
    }
    // A FileError while reading ends the load quietly: the channel is still closed and the result
    // is still true, as false means only that opening failed.
    try {
        const std::string banner = files.readText(InitChannel);
        // Stored before the folder is read, so a file ending after its banner still supplies it
        // and leaves dataDir unchanged.
        race.bannerText = banner;
        const std::string dir = files.readText(InitChannel);
        if (!dir.empty()) race.dataDir = dir;
    } catch (const FileError&) {
    }
    files.close(InitChannel);
    return true;
}

// Nothing is caught here, so a failed open or write reaches the caller.
void writeInitFile(const RaceState& race, FileChannels& files, int channel,
                   const std::string& path)
{
    files.close(channel);
    files.openOutput(channel, path);
    files.writeRecord(channel, {Field::textField(race.bannerText), Field::textField(race.dataDir)});
    files.close(channel);
}

} // namespace stridemark
