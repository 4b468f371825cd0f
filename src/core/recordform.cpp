/*
 * Converts between values and the comma-separated text of the data files. formatRecord writes a
 * line, passing its numeric fields through formatNumber. RecordReader goes the other way:
 * readField moves one shared position through the text, and the typed readers pass its result to
 * parseNumber and, for whole numbers, on to roundHalfEven. wholeLines and readsWhole work a level
 * above, splitting a file into lines and testing one line against a layout. The reader reports bad
 * input by throwing, parseNumber by returning false.
 */
#include "recordform.h"

#include <charconv>
#include <cstdint>

#include "fileerror.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace stridemark {

namespace {

std::string trimmedDigits(std::string s)
{
    // Without a point the zeros belong to the whole number: "100" must stay, while "0.2500"
    // becomes "0.25".
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::string formatNumber(double value, bool singlePrecision)
{
    if (singlePrecision) value = static_cast<double>(static_cast<float>(value));
    // Negative zero also equals 0, so it is written without a sign.
    if (value == 0 || !std::isfinite(value)) return "0";
    char buf[64];
    std::string s;
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", value);
        return buf;
    }
    std::snprintf(buf, sizeof buf, singlePrecision ? "%.7g" : "%.15g", value);
    s = buf;
    // %g turns to an exponent for small values: the double 0.00001 comes out as "1e-05", is
    // printed again with twenty decimals and trimmed to "0.00001".
    if (s.find('e') != std::string::npos) {
        std::snprintf(buf, sizeof buf, "%.20f", value);
        s = trimmedDigits(buf);
    }
    // rfind from position 0 matches only at the start, so "10.5" keeps its zero.
    if (s.rfind("0.", 0) == 0)
        s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0)
        s.erase(1, 1);
    return s;
}

std::string formatRecord(const std::vector<Field>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        const Field& f = fields[i];
        if (f.kind == Field::Text) {
            line += '"';
            // readField ends a text at the next double quote and knows no escape, so a quote kept
            // here would cut the text short.
            for (char c : f.text) line += (c == '"') ? '\'' : c;
            line += '"';
        } else {
            line += formatNumber(f.number, f.kind == Field::Single);
        }
    }
    line += "\r\n";
    return line;
}

bool parseNumber(std::string_view text, double& value)
{
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    std::string_view t = text.substr(b, e - b);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // The digits are gathered as they are checked: with at most 15 of them
    // and no exponent (a bettor, a post, an amount: "2.5", "-.25") they make
    // a whole number below 2^53 over a power of ten up to 10^15, both held
    // exactly, so one division rounds as strtod rounds. A Bets file of a
    // full race is four thousand of these at each opening.
    std::size_t digits = 0, decimals = 0;
    std::int64_t whole = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        // Gathering stops at 18 digits so that whole cannot overflow; digits counts on, which
        // sends the longer text to from_chars below.
        if (digits < 18) whole = whole * 10 + (t[i] - '0');
        ++i, ++digits;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            if (digits < 18) whole = whole * 10 + (t[i] - '0');
            ++i, ++digits, ++decimals;
        }
    }
    if (digits == 0) return false;
    if (i == t.size() && digits <= 15) {
        static constexpr double Powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        // For "-2.50" whole is 250 and decimals is 2, giving 2.5 before the sign is applied.
        value = static_cast<double>(whole) / Powers[decimals];
        if (t[0] == '-') value = -value;
        return true;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != t.size()) return false;
    // Otherwise read as strtod would, without copying the text.
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    // from_chars accepts a leading minus but no plus, hence the step over a plus in first.
    const auto [end, error] = std::from_chars(first, t.data() + t.size(), value);
    if (error == std::errc::result_out_of_range) {
        value = std::strtod(std::string(t).c_str(), nullptr); // below the least double: read as strtod reads it
    } else if (error != std::errc() || end != t.data() + t.size()) {
        return false;
    }
    // A text too large for a double, such as "1e999", comes back from strtod as infinity and is
    // refused here.
    return std::isfinite(value);
}

double roundHalfEven(double value)
{
    const double floorValue = std::floor(value);
    // floor goes downwards for negatives too, so diff is never negative: -2.5 gives floor -3 and
    // diff 0.5, and as -3 is odd the result is -2.
    const double diff = value - floorValue;
    if (diff > 0.5) return floorValue + 1;
    if (diff < 0.5) return floorValue;
    return std::fmod(floorValue, 2.0) == 0 ? floorValue : floorValue + 1;
}

bool RecordReader::atEnd() const
{
    for (std::size_t i = pos_; i < data_.size(); ++i) {
        const char c = data_[i];
        if (!isBlank(c) && c != '\r' && c != '\n') return false;
    }
    return true;
}

// Takes one field with the single separator after it, leaving pos_ at the next field. The returned
// text is a view into data_ and must not outlive the reader.
RecordReader::RawField RecordReader::readField()
{
    while (pos_ < data_.size() && isBlank(data_[pos_])) ++pos_;
    // Only blanks were skipped, not line ends, so an empty line is read as one empty field.
    if (pos_ >= data_.size()) throwFileError(errc::InputPastEnd);
    RawField field;
    if (data_[pos_] == '"') {
        field.quoted = true;
        const std::size_t close = data_.find('"', pos_ + 1);
        // An unclosed quote takes in all the remaining data, commas and line ends included.
        const std::size_t stop = close == std::string::npos ? data_.size() : close;
        field.text = std::string_view(data_).substr(pos_ + 1, stop - pos_ - 1);
        pos_ = stop == data_.size() ? stop : stop + 1;
        // Anything between the closing quote and the delimiter is ignored.
        while (pos_ < data_.size() && data_[pos_] != ',' && data_[pos_] != '\r' && data_[pos_] != '\n') ++pos_;
    } else {
        const std::size_t start = pos_;
        while (pos_ < data_.size() && data_[pos_] != ',' && data_[pos_] != '\r' && data_[pos_] != '\n') ++pos_;
        field.text = std::string_view(data_).substr(start, pos_ - start);
        while (!field.text.empty() && isBlank(field.text.back())) field.text.remove_suffix(1);
    }
    if (pos_ < data_.size()) {
        if (data_[pos_] == ',') {
            ++pos_;
        } else if (data_[pos_] == '\r') {
            ++pos_;
            // CR LF counts as one separator; an LF left behind would be read as an extra empty
            // field.
            if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
        } else if (data_[pos_] == '\n') {
            ++pos_;
        }
    }
    return field;
}

std::string RecordReader::readText()
{
    return std::string(readField().text);
}

double RecordReader::readNumber()
{
    const RawField f = readField();
    // A bare empty field, as between two commas, is 0, but an empty quoted one fails in
    // parseNumber. A quoted "12" still reads as 12.
    if (!f.quoted && f.text.empty()) return 0;
    double value = 0;
    if (!parseNumber(f.text, value)) throwFileError(errc::TypeMismatch);
    return value;
}

int RecordReader::readWhole()
{
    const double v = roundHalfEven(readNumber());
    // Checked while still a double, because converting one outside the range of int is undefined.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) throwFileError(errc::Overflow);
    return static_cast<int>(v);
}

std::vector<std::string> wholeLines(const std::string& text, bool& tornTail)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) break;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
        start = end + 1;
    }
    // start now stands after the last LF: "a\r\nb" gives the line "a" and a torn tail, while
    // leftover spaces alone do not count as torn.
    tornTail = text.find_first_not_of(" \r\n", start) != std::string::npos;
    return lines;
}

bool readsWhole(const std::string& line, const std::function<bool(RecordReader&)>& read)
{
    try {
        RecordReader reader(line);
        // atEnd refuses a line with fields left over; a line with too few makes readField throw,
        // which becomes false below.
        return read(reader) && reader.atEnd();
    } catch (const FileError&) {
        return false;
    }
}

} // namespace stridemark
