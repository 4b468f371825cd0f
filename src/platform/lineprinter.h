#pragma once

#include <string>

namespace stridemark {

// The default printer as the program uses it: one text line per print
// statement (already laid out in print-zone columns), and the end of the
// document, which sends it to the printer. Failures throw FileError 482.
class LinePrinter {
public:
    virtual ~LinePrinter() = default;
    virtual void printLine(const std::string& line) = 0;
    virtual void endDoc() = 0;
};

} // namespace stridemark
