/*
 * Builds receipt serials, groups them for reading and takes them apart again when scanned or
 * typed. The check digit ties both directions together: it is appended on printing, and on reading
 * the whole number must come out as 0.
 */
#include "receiptserial.h"

#include <cstdint>
#include <cstdio>

namespace stridemark {

namespace {

// The Damm algorithm's table: a quasigroup of order 10 with no weak
// antisymmetry, which is what catches every adjacent swap.
constexpr unsigned char DammTable[10][10] = {{0, 3, 1, 7, 5, 9, 8, 6, 4, 2}, {7, 0, 9, 2, 1, 5, 4, 8, 6, 3},
                                             {4, 2, 0, 6, 8, 7, 1, 3, 5, 9}, {1, 7, 5, 0, 9, 8, 3, 4, 2, 6},
                                             {6, 1, 2, 3, 0, 4, 5, 9, 7, 8}, {3, 6, 7, 4, 2, 0, 9, 5, 8, 1},
                                             {5, 8, 6, 9, 7, 2, 0, 1, 3, 4}, {8, 9, 4, 5, 3, 6, 2, 0, 1, 7},
                                             {9, 4, 3, 8, 6, 1, 7, 2, 0, 5}, {2, 5, 8, 1, 4, 3, 6, 7, 9, 0}};

} // namespace

int checkDigit(std::string_view digits)
{
    int interim = 0;
    // Each step looks up the row of the last result: 572 goes 0, 9, 7, 4, so its check digit is 4.
    // The characters must be digits, as they index the table.
    for (const char c : digits) interim = DammTable[interim][c - '0'];
    return interim;
}

std::string serialText(const ReceiptSerial& serial)
{
    char body[32];
    // The remainders hold each field to its width, since readSerial cuts by position: night
    // 123456, race 3, receipt 42 give 123456003000042.
    std::snprintf(body, sizeof body, "%06d%03d%06d", serial.night % 1000000, serial.race % 1000,
                  serial.receipt % 1000000);
    std::string text(body);
    text += static_cast<char>('0' + checkDigit(text));
    return text;
}

std::string inFours(const std::string& digits)
{
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && i % 4 == 0) grouped += ' ';
        grouped += digits[i];
    }
    return grouped;
}

SerialRead readSerial(std::string_view typed)
{
    SerialRead read;
    for (const char c : typed) {
        if (c >= '0' && c <= '9')
            read.digits += c;
        else if (c != ' ' && c != '-' && c != '\t' && c != '\r' && c != '\n')
            return read; // a letter: no serial of ours
    }
    // The outcome is still NotASerial here, and digits holds what was read.
    if (read.digits.size() != SerialDigits) return read;
    // The table's diagonal is all 0, so digits followed by their own check digit end at 0: 5724
    // does.
    if (checkDigit(read.digits) != 0) {
        read.outcome = SerialRead::Outcome::BadCheck;
        return read;
    }
    const auto number = [&](std::size_t from, std::size_t count) {
        int n = 0;
        for (std::size_t i = from; i < from + count; ++i) n = n * 10 + (read.digits[i] - '0');
        return n;
    };
    read.serial = {number(0, 6), number(6, 3), number(9, 6)};
    read.outcome = SerialRead::Outcome::Serial;
    return read;
}

int nightNumberOf(std::string_view identity)
{
    // FNV-1a: the same number at every desk for the same identity.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : identity) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed and give
        // another number there.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    // The remainder fits the six digits the serial has for the night.
    return static_cast<int>(hash % 1000000);
}

} // namespace stridemark
