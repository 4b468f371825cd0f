#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stridemark {

// The serial printed on every receipt, in digits and as its barcode:
//     NNNNNN RRR KKKKKK C
// the night's number (six digits, drawn when the night's first receipt is
// made), the race (three), the receipt's number in the night (six) and a
// check digit. Sixteen digits: a barcode of digits only is the shortest to
// print and what every hand scanner reads, and a keyboard-wedge scanner types
// nothing a keyboard layout could change.
inline constexpr std::size_t SerialDigits = 16;

struct ReceiptSerial {
    int night = 0;   // 0..999999
    int race = 0;    // 1..999
    int receipt = 0; // 1..999999

    bool operator==(const ReceiptSerial&) const = default;
};

// The check digit of a string of digits (the Damm algorithm: every single
// digit mistyped and every swap of two neighbours gives another check).
int checkDigit(std::string_view digits);

// The sixteen digits of the serial, check digit last.
std::string serialText(const ReceiptSerial& serial);
// Digits grouped by four for reading and typing: "1234 5678 9012 3456".
std::string inFours(const std::string& digits);

// What a scan (or the digits typed from a receipt) reads as. Blanks and
// dashes between the digits are left out, as the printed form has them.
struct SerialRead {
    enum class Outcome { Serial, NotASerial, BadCheck } outcome = Outcome::NotASerial;
    ReceiptSerial serial;
    std::string digits; // the digits read, without blanks
};
SerialRead readSerial(std::string_view typed);

// The night's number of a night the hall's server keeps: the same at every
// desk, from the night's identity.
int nightNumberOf(std::string_view identity);

} // namespace stridemark
