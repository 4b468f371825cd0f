#pragma once

#include "lineprinter.h"
#include "transcript.h"

namespace stridemark {

// Printing to the transcript: PRINT lines (trailing blanks cut) and ENDDOC.
class TranscriptPrinter : public LinePrinter {
public:
    explicit TranscriptPrinter(Transcript& transcript) : transcript_(transcript) {}
    void begin() override;
    void printLine(const std::string& line) override;
    void endDoc() override;
    void discard() override {}
    // The next document fails as a printer without paper would: when it is
    // opened, or (mid-document) at its first line, after the operation wrote.
    void failNextPrint() { failure_ = Failure::AtOpen; }
    void failMidDocument() { failure_ = Failure::AtFirstLine; }

private:
    enum class Failure { None, AtOpen, AtFirstLine };
    Transcript& transcript_;
    Failure failure_ = Failure::None;
};

} // namespace stridemark
