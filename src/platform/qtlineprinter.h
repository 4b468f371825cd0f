#pragma once

#include "lineprinter.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPrinter;

namespace stridemark {

class Dialogs;

// The system's default printer through QPrinter, in a fixed-pitch font so that
// print zones are character columns. The printer is opened at the first line
// of a document, so a printer that cannot print is reported before the
// operation goes on to write anything. With no printer configured the document
// is saved as a PDF file in the data folder and the operator is told where.
class QtLinePrinter : public LinePrinter {
public:
    using FolderSource = std::function<std::string()>;
    QtLinePrinter(Dialogs& dialogs, FolderSource dataFolder);
    ~QtLinePrinter() override;

    void begin() override;
    void printLine(const std::string& line) override;
    void endDoc() override;
    void discard() override;

    // The lines as a PDF file in folder, for a document whose printer failed
    // after its records were written; the file's path.
    static QString saveAsPdf(const std::string& folder, const std::vector<std::string>& lines);
    // Where a printout saved as a PDF (no printer) is told: one line on the
    // screen instead of a box per printout. Without it, a box tells.
    using PdfReporter = std::function<void(const QString& text)>;
    void setPdfReporter(PdfReporter reporter) { pdfReporter_ = std::move(reporter); }

    // Paints the Code 128 barcode of digits with its top left corner at
    // (x, y), for a device of that resolution (dots per inch); its height.
    static double drawBarcode(QPainter& painter, double resolution, double x, double y, const std::string& digits);

private:
    void open(bool pdf);
    void reset();

    Dialogs& dialogs_;
    FolderSource dataFolder_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    QString pdfPath_; // empty when a real printer prints
    PdfReporter pdfReporter_;
    int y_ = 0;
};

} // namespace stridemark
