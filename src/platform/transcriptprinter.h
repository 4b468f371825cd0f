#pragma once

#include "lineprinter.h"
#include "transcript.h"

namespace stridemark {

// Printing to the transcript: PRINT lines (trailing blanks cut) and ENDDOC.
class TranscriptPrinter : public LinePrinter {
public:
    explicit TranscriptPrinter(Transcript& transcript) : transcript_(transcript) {}
    void printLine(const std::string& line) override;
    void endDoc() override;
    // The next print statement fails as a printer without paper would.
    void failNextPrint() { failNext_ = true; }

private:
    Transcript& transcript_;
    bool failNext_ = false;
};

} // namespace stridemark
