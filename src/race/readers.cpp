/*
 * Reads the card, the roster and the bet ledger into lists of records through one shared loop.
 * Failures are returned inside the result, marked with the file operation they belong to, and not
 * thrown. Records read before a failure stay in the list, so callers must check failure before
 * relying on it.
 */
#include "readers.h"

#include "core/datafiles.h"
#include "core/filechannels.h"

namespace stridemark {

namespace {

// Opens the file whole; every later field is read from memory.
template <typename Record, typename ReadOne>
FileRead<Record> readRecords(const std::string& path, FileOp openOp, FileOp recordOp, std::size_t limit,
                             std::size_t exact, ReadOne readOne)
{
    FileRead<Record> result;
    std::optional<RecordReader> reader;
    try {
        reader.emplace(readWholeFile(path));
    } catch (FileError& e) {
        e.op = openOp;
        result.missing = e.code == errc::FileNotFound;
        result.failure = e;
        return result;
    }
    try {
        // A non-zero exact count stops after that many records and ignores what follows; zero
        // reads to the end of the file. In that case a record beyond the limit is a failure.
        while (exact ? result.records.size() < exact : !reader->atEnd()) {
            if (result.records.size() == limit) throwFileError(errc::IndexOutOfRange);
            result.records.push_back(readOne(*reader));
        }
    } catch (FileError& e) {
        e.op = recordOp;
        result.failure = e;
    }
    return result;
}

} // namespace

HorseRow blankCardRow(int post) { return {std::to_string(post), "0", " ", " "}; }

FileRead<HorseRow> readCard(const std::string& path, FileOp op)
{
    return readRecords<HorseRow>(path, op, op, PostCount, PostCount,
                                 [](RecordReader& r) { return readHorseRecord(r); });
}

FileRead<BettorRow> readRoster(const std::string& path, FileOp op)
{
    return readRecords<BettorRow>(path, op, op, MaxBettors, 0, [](RecordReader& r) { return readBettorRecord(r); });
}

FileRead<BetRecord> readLedger(const std::string& path)
{
    return readRecords<BetRecord>(path, FileOp::BetsOpen, FileOp::BetsRead, MaxBets, 0,
                                  [](RecordReader& r) { return readBetRecord(r); });
}

// Returns the row counted from 1, so 0 can mean that every pool is good.
int firstBadPool(const std::vector<HorseRow>& card)
{
    for (std::size_t i = 0; i < card.size(); ++i)
        if (!isPoolDigit(card[i].pool)) return static_cast<int>(i) + 1;
    return 0;
}

} // namespace stridemark
