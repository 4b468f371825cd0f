#pragma once

#include <string>

namespace stridemark {

// The default printer as the program uses it: one text line per print
// statement (already laid out in print-zone columns), and the end of the
// document, which sends it to the printer. Failures throw FileError 482.
class LinePrinter {
public:
    virtual ~LinePrinter() = default;
    // Opens a document: a printer that cannot print fails here, before the
    // operation that needs the paper has written anything.
    virtual void begin() = 0;
    virtual void printLine(const std::string& line) = 0;
    virtual void endDoc() = 0;
    // Drops an opened document unsent.
    virtual void discard() = 0;
};

} // namespace stridemark
