#pragma once

#include <optional>
#include <string>

namespace stridemark {

// A line of a printed document that stands for a barcode of its digits
// (the receipt's serial): the printer draws the bars where the line falls,
// a transcript writes "BARCODE" and the digits. The mark is a control
// character (group separator) that no line of text begins with.
inline constexpr char BarcodeMark = '\x1d';

inline std::string barcodeLine(const std::string& digits)
{
    return std::string(1, BarcodeMark) + digits;
}

// The digits of a barcode line; nothing for any other line.
inline std::optional<std::string> barcodeOf(const std::string& line)
{
    if (line.empty() || line.front() != BarcodeMark) return std::nullopt;
    return line.substr(1);
}

} // namespace stridemark
