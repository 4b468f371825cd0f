#pragma once

#include "filechannels.h"
#include "racestate.h"

#include <string>
#include <vector>

namespace stridemark {

inline constexpr int BetsChannel = 1;
inline constexpr int WorkChannel = 2;
inline constexpr int BackupChannel = 3;
inline constexpr int InitChannel = 4;

// The data file of that bare name in the race's data folder.
std::string dataFile(const RaceState& race, const char* name);

// One Horses record: post, pool, saddle number, name.
HorseRow readHorseRecord(RecordReader& reader);
std::vector<Field> horseRecordFields(const HorseRow& horse);

// One Bets record: bettor number, post, position code, amount.
BetRecord readBetRecord(RecordReader& reader);
// The fields of a Bets record as it is written: the amount single precision.
std::vector<Field> betRecordFields(const BetRecord& bet);

// One Bettors record: bettor number, name.
BettorRow readBettorRecord(RecordReader& reader);
std::vector<Field> bettorRecordFields(const BettorRow& bettor);

// Reads the Init record on channel 4 as far as it goes: a field that cannot
// be read keeps the value it had. False when the file cannot be opened.
bool readInitFile(RaceState& race, FileChannels& files, const std::string& path);

// Writes the one Init record (banner, data folder) to path on that channel.
void writeInitFile(const RaceState& race, FileChannels& files, int channel, const std::string& path);

} // namespace stridemark
