#pragma once

#include "lineprinter.h"

#include <functional>
#include <string>
#include <vector>

namespace stridemark {

class Dialogs;

// The system's default printer through QPrinter, in a fixed-pitch font so that
// print zones are character columns. With no printer configured the document
// is saved as a PDF file in the data folder and the operator is told where.
class QtLinePrinter : public LinePrinter {
public:
    using FolderSource = std::function<std::string()>;
    QtLinePrinter(Dialogs& dialogs, FolderSource dataFolder)
        : dialogs_(dialogs), dataFolder_(std::move(dataFolder)) {}

    void printLine(const std::string& line) override { lines_.push_back(line); }
    void endDoc() override;

private:
    Dialogs& dialogs_;
    FolderSource dataFolder_;
    std::vector<std::string> lines_;
};

} // namespace stridemark
