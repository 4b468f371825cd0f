#include "stores/files/listfiles.h"

#include "core/datafiles.h"
#include "core/filechannels.h"
#include "core/recordform.h"

#include <type_traits>

namespace stridemark {

namespace {

// Opens the file whole; every later field is read from memory.
// A file rewritten whole ends with a line end; text after the last one was
// cut off part-way (a copy, a stick pulled out), so its record is not whole
// even when its fields read: "2,\"JON" is not a bettor named JON.
bool endsWithLineEnd(const std::string& text)
{
    const std::size_t last = text.find_last_not_of(" \t");
    return last == std::string::npos || text[last] == '\n';
}

// The text is the file's, read whole (a path), or handed over as it is kept
// elsewhere (a text).
struct Source {
    const std::string* path = nullptr;
    const std::string* text = nullptr;
};

template <typename Record, typename ReadOne>
FileRead<Record> readRecords(Source source, FileOp openOp, FileOp recordOp, std::size_t limit, std::size_t exact,
                             ReadOne readOne, bool lastLineEnded, LedgerCache* cache = nullptr)
{
    FileRead<Record> result;
    std::optional<RecordReader> reader;
    bool cutOff = false;
    try {
        std::string text = source.path ? readWholeFile(*source.path) : *source.text;
        if constexpr (std::is_same_v<Record, BetRecord>) {
            if (cache) {
                if (cache->filled && cache->text == text) return cache->read;
                cache->filled = false;
                cache->text = text;
            }
        }
        cutOff = lastLineEnded && !endsWithLineEnd(text);
        reader.emplace(std::move(text));
    } catch (FileError& e) {
        e.op = openOp;
        result.missing = e.code == errc::FileNotFound;
        result.failure = e;
        return result;
    }
    try {
        while (exact ? result.records.size() < exact : !reader->atEnd()) {
            if (result.records.size() == limit) throwFileError(errc::IndexOutOfRange);
            result.records.push_back(readOne(*reader));
            if (cutOff && reader->atEnd()) {
                result.records.pop_back();
                throwFileError(errc::InputPastEnd);
            }
        }
    } catch (FileError& e) {
        e.op = recordOp;
        result.failure = e;
    }
    if constexpr (std::is_same_v<Record, BetRecord>) {
        if (cache) {
            cache->read = result;
            cache->filled = true;
        }
    }
    return result;
}

} // namespace

FileRead<HorseRow> readCard(const std::string& path, FileOp op)
{
    return readRecords<HorseRow>(
        {&path, nullptr}, op, op, PostCount, PostCount, [](RecordReader& r) { return readHorseRecord(r); }, true);
}

FileRead<BettorRow> readRoster(const std::string& path, FileOp op)
{
    return readRecords<BettorRow>(
        {&path, nullptr}, op, op, MaxBettors, 0, [](RecordReader& r) { return readBettorRecord(r); }, true);
}

FileRead<BetRecord> readLedger(const std::string& path)
{
    // A torn end of Bets is cut off and kept aside before it is read.
    return readRecords<BetRecord>(
        {&path, nullptr}, FileOp::BetsOpen, FileOp::BetsRead, MaxBets, 0,
        [](RecordReader& r) { return readBetRecord(r); }, false);
}

FileRead<BetRecord> readLedger(const std::string& path, LedgerCache& cache)
{
    return readRecords<BetRecord>(
        {&path, nullptr}, FileOp::BetsOpen, FileOp::BetsRead, MaxBets, 0,
        [](RecordReader& r) { return readBetRecord(r); }, false, &cache);
}

FileRead<HorseRow> parseCard(const std::string& text, FileOp op)
{
    return readRecords<HorseRow>(
        {nullptr, &text}, op, op, PostCount, PostCount, [](RecordReader& r) { return readHorseRecord(r); }, true);
}

FileRead<BettorRow> parseRoster(const std::string& text, FileOp op)
{
    return readRecords<BettorRow>(
        {nullptr, &text}, op, op, MaxBettors, 0, [](RecordReader& r) { return readBettorRecord(r); }, true);
}

std::vector<ScratchLine> parseScratches(const std::string& text)
{
    std::vector<ScratchLine> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        try {
            RecordReader r(text.substr(start, end - start));
            ScratchLine s;
            s.raceNumber = r.readWhole();
            s.stamp = r.readText();
            s.post = r.readWhole();
            s.saddle = r.readText();
            s.name = r.readText();
            lines.push_back(std::move(s));
        } catch (const FileError&) {
            // A damaged line: that horse is not shown as scratched.
        }
    }
    return lines;
}

std::string scratchRecord(const ScratchLine& s)
{
    return formatRecord({Field::numberField(s.raceNumber), Field::textField(s.stamp), Field::numberField(s.post),
                         Field::textField(s.saddle), Field::textField(s.name)});
}

} // namespace stridemark
