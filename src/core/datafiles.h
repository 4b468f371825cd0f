#pragma once

#include "filechannels.h"
#include "racestate.h"

#include <string>

namespace stridemark {

inline constexpr int BetsChannel = 1;
inline constexpr int WorkChannel = 2;
inline constexpr int BackupChannel = 3;
inline constexpr int InitChannel = 4;

// The data file of that bare name in the race's data folder.
std::string dataFile(const RaceState& race, const char* name);

// One Horses record: post, pool, saddle number, name.
HorseRow readHorseRecord(FileChannels& files, int channel);
void writeHorseRecord(FileChannels& files, int channel, const HorseRow& horse);

// One Bets record: bettor number, post, position code, amount.
BetRecord readBetRecord(FileChannels& files, int channel);
// One Bettors record: bettor number, name.
BettorRow readBettorRecord(FileChannels& files, int channel);

// Adds a WIN, PLACE or SHOW record to its post's and the race's totals; any
// other position code adds to nothing. A post outside 1..21 is error 9.
void addToTotals(RaceState& race, const BetRecord& bet);

// The roster in file order into rows 1, 2, 3... with BettorCount; a 201st
// record is "index out of range".
void readBettorsInOrder(RaceState& race, FileChannels& files);

// The fields of a Bets record as it is written: the amount single precision.
std::vector<Field> betRecordFields(const BetRecord& bet);

// A bet record to Bets (channel 1) and then to Betsbackup (channel 3).
void writeBetRecord(FileChannels& files, const BetRecord& bet);

// Betsbackup of the current data folder held open for appending on channel 3,
// so that every bet record reaches both files of the same folder. On opening
// it, whole records that a crash kept from it (it is exactly the start of
// Bets) are copied to it from Bets.
void ensureBackupChannel(RaceState& race, FileChannels& files);

// Rebuilds BetLedger, BetCount and HorseTotals (with the odds) from the Bets
// file and leaves Bets open for appending on channel 1. A missing Bets file is
// created empty together with Betsbackup.
void LoadBets(RaceState& race, FileChannels& files);

// The recovery of error handlers: when the failure is a missing Bets file
// ("Bets input", error 53), both bet files are created empty, channels 1 and 3
// left closed. Otherwise nothing happens.
void RecreateBetsFiles(RaceState& race, FileChannels& files, const FileError& failure);

// Turns the money in HorseTotals into the odds text of every post.
void ComputeOdds(RaceState& race);

// The odds text for the money of a horse (or its pool) in a race of raceTotal.
std::string oddsText(double money, double raceTotal);

} // namespace stridemark

namespace stridemark {

// Reads the Init record on channel 4 as far as it goes: a field that cannot
// be read keeps the value it had. False when the file cannot be opened.
bool readInitFile(RaceState& race, FileChannels& files, const std::string& path);

// Writes the one Init record (banner, data folder) to path on that channel.
void writeInitFile(const RaceState& race, FileChannels& files, int channel,
                   const std::string& path);

} // namespace stridemark
