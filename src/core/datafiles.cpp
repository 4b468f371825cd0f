#include "datafiles.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace stridemark {

std::string dataFile(const RaceState& race, const char* name) { return race.dataDir + name; }

HorseRow readHorseRecord(FileChannels& files, int channel)
{
    HorseRow h;
    h.post = files.readText(channel);
    h.pool = files.readText(channel);
    h.saddle = files.readText(channel);
    h.name = files.readText(channel);
    return h;
}

void writeHorseRecord(FileChannels& files, int channel, const HorseRow& horse)
{
    files.writeRecord(channel, {Field::textField(horse.post), Field::textField(horse.pool),
                                Field::textField(horse.saddle), Field::textField(horse.name)});
}

BetRecord readBetRecord(FileChannels& files, int channel)
{
    BetRecord bet;
    bet.bettor = files.readWhole(channel);
    bet.post = files.readWhole(channel);
    bet.code = files.readWhole(channel);
    bet.amount = files.readNumber(channel);
    // The amount is kept as a single-precision number: one it cannot hold
    // is an overflow, not a bet.
    if (std::fabs(bet.amount) > std::numeric_limits<float>::max()) throwFileError(errc::Overflow);
    return bet;
}

BettorRow readBettorRecord(FileChannels& files, int channel)
{
    BettorRow row;
    row.number = files.readWhole(channel);
    row.name = files.readText(channel);
    return row;
}

void readBettorsInOrder(RaceState& race, FileChannels& files)
{
    race.bettorCount = 1;
    while (!files.eof(WorkChannel)) {
        race.bettorList(race.bettorCount) = readBettorRecord(files, WorkChannel);
        ++race.bettorCount;
    }
}

std::vector<Field> betRecordFields(const BetRecord& bet)
{
    return {Field::numberField(bet.bettor), Field::numberField(bet.post), Field::numberField(bet.code),
            Field::singleField(bet.amount)};
}

void writeBetRecord(FileChannels& files, const BetRecord& bet)
{
    const std::vector<Field> fields = betRecordFields(bet);
    files.writeRecord(BetsChannel, fields);
    files.writeRecord(BackupChannel, fields);
}

namespace {

// A bet record reaches Bets first and Betsbackup second, so a crash between
// the two leaves the backup short of Bets' last records. When the backup is
// exactly the start of Bets, those whole records are copied to it.
void catchUpBackup(const RaceState& race, FileChannels& files)
{
    std::string bets, copy;
    try {
        bets = readWholeFile(dataFile(race, "Bets"));
        copy = readWholeFile(files.path(BackupChannel));
    } catch (const FileError&) {
        return;
    }
    const bool recordEnd = copy.empty() || (copy.size() >= 2 && copy.compare(copy.size() - 2, 2, "\r\n") == 0);
    if (copy.size() >= bets.size() || !recordEnd || bets.compare(0, copy.size(), copy) != 0) return;
    const std::size_t end = bets.rfind("\r\n");
    if (end == std::string::npos || end + 2 <= copy.size()) return;
    files.appendText(BackupChannel, bets.substr(copy.size(), end + 2 - copy.size()));
}

} // namespace

void ensureBackupChannel(RaceState& race, FileChannels& files)
{
    const std::string backup = dataFile(race, "Betsbackup");
    if (files.mode(BackupChannel) != FileChannels::Mode::Append ||
        files.path(BackupChannel) != backup) {
        files.openAppend(BackupChannel, backup);
        catchUpBackup(race, files);
    }
}

namespace {

void openBetsForInput(RaceState& race, FileChannels& files)
{
    race.fileOpLabel = "Bets input";
    files.close(BetsChannel);
    try {
        files.openInput(BetsChannel, dataFile(race, "Bets"));
    } catch (const FileError& e) {
        if (e.code != errc::FileNotFound) throw;
        files.close(BetsChannel);
        files.close(BackupChannel);
        files.openOutput(BetsChannel, dataFile(race, "Bets"));
        files.openOutput(BackupChannel, dataFile(race, "Betsbackup"));
        files.openAppend(BetsChannel, dataFile(race, "Bets"));
        files.openAppend(BackupChannel, dataFile(race, "Betsbackup"));
        race.fileOpLabel = "Bets input";
        files.close(BetsChannel);
        files.openInput(BetsChannel, dataFile(race, "Bets"));
    }
}

} // namespace

void addToTotals(RaceState& race, const BetRecord& bet)
{
    if (bet.code < Win || bet.code > Show) return;
    if (bet.post < 1 || bet.post > PostCount) throwFileError(errc::IndexOutOfRange);
    for (int row : {bet.post, RaceTotalRow}) {
        HorseTotalsRow& t = race.horseTotals(row);
        (bet.code == Win ? t.win : bet.code == Place ? t.place : t.show) += bet.amount;
        t.total += bet.amount;
    }
}

void LoadBets(RaceState& race, FileChannels& files)
{
    openBetsForInput(race, files);
    race.clearHorseTotals();
    race.betCount = 1;
    for (int r = 1; !files.eof(BetsChannel); ++r) {
        race.fileOpLabel = "Bets Input";
        const BetRecord bet = readBetRecord(files, BetsChannel);
        race.betLedger(r) = bet;
        race.betCount = r + 1;
        addToTotals(race, bet);
    }
    ComputeOdds(race);
    files.close(BetsChannel);
    race.fileOpLabel = "Bets Append";
    files.openAppend(BetsChannel, dataFile(race, "Bets"));
    ensureBackupChannel(race, files);
    for (int r = race.betCount; r <= MaxBets; ++r) race.betLedger(r) = BetRecord{};
}

void RecreateBetsFiles(RaceState& race, FileChannels& files, const FileError& failure)
{
    if (failure.code != errc::FileNotFound || race.fileOpLabel != "Bets input") return;
    files.close(BetsChannel);
    files.close(BackupChannel);
    files.openOutput(BetsChannel, dataFile(race, "Bets"));
    files.close(BetsChannel);
    files.openOutput(BackupChannel, dataFile(race, "Betsbackup"));
    files.close(BackupChannel);
}

std::string oddsText(double money, double raceTotal)
{
    // The steps work on whole numbers held in doubles, so that no race total
    // can overflow them; below 32767.50 every text is what 16 bits would give.
    if (money < 0 || !std::isfinite(money) || !std::isfinite(raceTotal)) return {};
    auto quotient = [](double a, double b) { return roundHalfEven(a / b); };
    double a = roundHalfEven(money);
    double b = roundHalfEven(raceTotal);
    while (a >= 256) {
        a = quotient(a, 4);
        b = quotient(b, 4);
    }
    if (b < 0) b = 0;
    double n = 0;
    bool stopped = false;
    for (int pass = 0; pass < 10 && !stopped; ++pass) {
        if (a == 1) {
            n = b;
            stopped = true;
        } else if (a >= 2 && a <= 9) {
            n = quotient(b, a);
            a = 1;
            stopped = true;
        } else {
            a = quotient(a, 2);
            b = quotient(b, 2);
        }
    }
    if (!stopped) n = b;
    if (n > 99) n = 99;
    if (n <= 0) n = 1;
    if (a == 0) return {};
    return " " + std::to_string(static_cast<int>(n)) + "/ " + std::to_string(static_cast<int>(a));
}

void ComputeOdds(RaceState& race)
{
    for (int h = 1; h <= PostCount; ++h)
        if (const int pool = poolValue(race.horseTable(h).pool); pool > 0)
            race.poolTable(pool).number = race.horseTable(h).pool;
    for (int p = 1; p <= 10; ++p) {
        PoolRow& row = race.poolTable(p);
        row.money = 0;
        const int number = poolValue(row.number);
        if (number == 0) continue;
        for (int h = 1; h <= PostCount; ++h)
            if (poolValue(race.horseTable(h).pool) == number) row.money += race.horseTotals(h).total;
    }
    const double raceTotal = race.horseTotals(RaceTotalRow).total;
    for (int h = 1; h <= PostCount; ++h) {
        const int pool = poolValue(race.horseTable(h).pool);
        const double money = pool > 0 ? race.poolTable(pool).money : race.horseTotals(h).total;
        race.horseTotals(h).odds = oddsText(money, raceTotal);
    }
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
    try {
        const std::string banner = files.readText(InitChannel);
        race.bannerText = banner;
        const std::string dir = files.readText(InitChannel);
        if (!dir.empty()) race.dataDir = dir;
    } catch (const FileError&) {
    }
    files.close(InitChannel);
    return true;
}

void writeInitFile(const RaceState& race, FileChannels& files, int channel,
                   const std::string& path)
{
    files.close(channel);
    files.openOutput(channel, path);
    files.writeRecord(channel, {Field::textField(race.bannerText), Field::textField(race.dataDir)});
    files.close(channel);
}

} // namespace stridemark
