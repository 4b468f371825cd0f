/*
 * Turns kept receipts into the text records of the book and back, and lays a kept receipt out
 * again as printed lines. receiptBookHead and receiptRecord make the records that readReceiptBook
 * takes apart, so a change to a field's place or range has to be made on both sides. Reading stops
 * at the first record that does not read whole and returns the receipts gathered before it.
 */
#include "night/receiptbook.h"

#include "core/fileerror.h"
#include "core/recordform.h"
#include "printing/reports.h"

#include <random>

namespace stridemark {

namespace {

constexpr const char* NightTag = "NIGHT";

// Takes the fields in the order receiptRecord writes them, the bet count just before the bet
// lines.
bool readReceipt(RecordReader& reader, KeptReceipt& r)
{
    r.number = reader.readWhole();
    r.race.number = reader.readWhole();
    r.race.stamp = reader.readText();
    r.bettor = reader.readWhole();
    r.name = reader.readText();
    r.when = reader.readText();
    r.banner = reader.readText();
    r.collected = reader.readNumber();
    r.total = reader.readNumber();
    const int lines = reader.readWhole();
    // Checked before the loop, so that a damaged count cannot drive it.
    if (lines < 0 || lines > 1000 || r.number < 1 || r.number > 999999 || r.race.number < 1 || r.race.number > 999)
        return false;
    for (int i = 0; i < lines; ++i) r.betList.push_back(reader.readText());
    // Fields left over after the counted bet lines make the record a damaged one.
    return reader.atEnd();
}

} // namespace

namespace {

// Whether a record begins with the number and the race wanted (both written
// bare, as the record form writes whole numbers).
bool beginsWith(std::string_view line, const ReceiptWanted& wanted)
{
    // Number 12 in race 3 gives "12,3,". The last comma keeps race 31 from matching.
    const std::string prefix = std::to_string(wanted.number) + "," + std::to_string(wanted.race) + ",";
    return line.substr(0, prefix.size()) == prefix;
}

} // namespace

ReceiptBookRead readReceiptBook(const std::string& text, std::optional<ReceiptWanted> wanted)
{
    ReceiptBookRead read;
    std::size_t start = 0;
    int record = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // A last line without its line end was cut off while it was written:
        // that receipt was never handed over whole, and is not one.
        if (end == std::string::npos) break;
        std::string_view line = std::string_view(text).substr(start, end - start);
        start = end + 1;
        // A book with CR LF line ends reads the same.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(' ') == std::string_view::npos) continue;
        ++record;
        // The first record is the head, so it is read whatever is wanted. A receipt passed over
        // here is still counted but not checked, so damage in it goes unreported.
        if (record > 1 && wanted && !beginsWith(line, *wanted)) continue;
        try {
            RecordReader reader{std::string(line)};
            if (record == 1) {
                if (reader.readText() == NightTag) {
                    const int night = reader.readWhole();
                    if (night >= 0 && night <= 999999 && reader.atEnd()) {
                        read.night = night;
                        continue;
                    }
                }
                // Reached when the tag is another, the night is out of range or fields are left
                // over.
                read.damagedRecord = 1;
                return read;
            }
            KeptReceipt r;
            if (!readReceipt(reader, r)) {
                read.damagedRecord = record;
                return read;
            }
            read.receipts.push_back(std::move(r));
        } catch (const FileError&) {
            read.damagedRecord = record;
            return read;
        }
    }
    return read;
}

std::string receiptBookHead(int night)
{
    return formatRecord({Field::textField(NightTag), Field::numberField(night)});
}

std::string receiptRecord(const KeptReceipt& r)
{
    // readReceipt refuses more than 1000 bet lines, so a longer list would not read back.
    std::vector<Field> fields{
        Field::numberField(r.number),   Field::numberField(r.race.number),
        Field::textField(r.race.stamp), Field::numberField(r.bettor),
        Field::textField(r.name),       Field::textField(r.when),
        Field::textField(r.banner),     Field::numberField(r.collected),
        Field::numberField(r.total),    Field::numberField(static_cast<double>(r.betList.size()))};
    for (const std::string& line : r.betList) fields.push_back(Field::textField(line));
    return formatRecord(fields);
}

std::vector<std::string> receiptDocument(const KeptReceipt& r, std::optional<int> night, const std::string& reprinted)
{
    // Night 0 is a valid number, so it is the optional that tells whether there is a serial.
    const std::string serial = night ? serialText({*night, r.race.number, r.number}) : std::string();
    std::vector<std::string> lines =
        receiptLines({r.banner, r.number, r.when, r.race.number, serial}, r.collected, r.name, r.betList, r.total);
    // Goes in as the second line, which needs receiptLines to have given at least one.
    if (!reprinted.empty()) lines.insert(lines.begin() + 1, "REPRINTED " + reprinted);
    return lines;
}

int drawNightNumber()
{
    // Both ends can be drawn, the same range that readReceiptBook accepts.
    std::random_device random;
    return static_cast<int>(std::uniform_int_distribution<int>(0, 999999)(random));
}

} // namespace stridemark
