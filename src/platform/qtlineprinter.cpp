/*
 * Paints text lines and barcodes on the default printer, or into a PDF in the data folder when
 * there is none. open() sets up the printer and painter, printLine() moves y_ down the page and
 * starts new pages, and endDoc() or discard() closes the document through reset(). An existing
 * painter_ is what marks a document as open; printLine() and endDoc() begin one themselves if
 * needed.
 */
#include "qtlineprinter.h"

#include "dialogs.h"

#include "core/barcodeline.h"
#include "core/fileerror.h"

#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <zint.h>

#include <memory>

namespace stridemark {

QtLinePrinter::QtLinePrinter(Dialogs& dialogs, FolderSource dataFolder)
    : dialogs_(dialogs), dataFolder_(std::move(dataFolder))
{
}

QtLinePrinter::~QtLinePrinter()
{
    reset();
}

void QtLinePrinter::reset()
{
    // The painter is ended and freed before the printer it paints on.
    if (painter_ && painter_->isActive()) painter_->end();
    painter_.reset();
    printer_.reset();
    pdfPath_.clear();
}

namespace {
QString printoutName()
{
    return QStringLiteral("Printout-%1.pdf")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
}
} // namespace

void QtLinePrinter::begin()
{
    // A second call leaves the open document as it is.
    if (!painter_) open(QPrinterInfo::defaultPrinter().isNull());
}

void QtLinePrinter::discard()
{
    if (printer_ && pdfPath_.isEmpty()) printer_->abort();
    // Copied because reset() clears the path; the file is removed once the painter and printer
    // have let go of it.
    const QString pdf = pdfPath_;
    reset();
    if (!pdf.isEmpty()) QFile::remove(pdf);
}

QString QtLinePrinter::saveAsPdf(const std::string& folder, const std::vector<std::string>& lines)
{
    // Answers endDoc()'s message without showing a box.
    class Silent : public Dialogs {
    public:
        bool message(const QString&, const QString&, Buttons) override { return true; }
        std::optional<QString> input(const QString&, const QString&, const QString&) override { return {}; }
    } silent;
    QtLinePrinter pdf(silent, [&folder] { return folder; });
    // Goes past begin(), which would choose a real printer if one is set up.
    pdf.open(true);
    // Taken before endDoc(), whose reset() clears it.
    const QString path = pdf.pdfPath_;
    for (const std::string& line : lines) pdf.printLine(line);
    pdf.endDoc();
    return path;
}

void QtLinePrinter::open(bool pdf)
{
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (pdf) {
        pdfPath_ = QString::fromStdString(dataFolder_()) + printoutName();
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(pdfPath_);
    } else {
        printer_->setPrinterName(QPrinterInfo::defaultPrinter().printerName());
    }
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        // Without this painter_ would stay set, and the next begin() would take the failed
        // document for an open one.
        reset();
        throwFileError(errc::PrinterError);
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(10);
    painter_->setFont(font);
    // Text is drawn from its baseline, so the first one lies an ascent below the top of the page.
    y_ = QFontMetrics(font, printer_.get()).ascent();
}

namespace {

// Code 128 bars of 0.33 mm, 12 mm high, with a quiet zone of ten bars each
// side: what a cheap hand scanner reads from thermal paper or a laser page
// at arm's length. A sixteen-digit serial is 47 mm wide with its margins,
// within an 80 mm receipt roll.
constexpr double ModuleMm = 0.33;
constexpr double BarHeightMm = 12;
constexpr int QuietModules = 10;

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

// Paints with the top left corner at x, y and returns the height in pixels, by which printLine()
// moves on.
double QtLinePrinter::drawBarcode(QPainter& painter, double resolution, double x, double y, const std::string& digits)
{
    // The bars are the barcode library's (zint): encoded and laid out there,
    // only painted here, as rectangles, so that they stay sharp at the
    // printer's own resolution.
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) throwFileError(errc::PrinterError);
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0; // the digits are printed as a line of their own, grouped for reading
    symbol->whitespace_width = QuietModules;
    // At 600 dots per inch a bar module is 0.33 * 600 / 25.4, about 7.8 pixels.
    const double modulePixels = ModuleMm * resolution / 25.4;
    // The library takes the height in modules: 12 / 0.33, about 36.
    symbol->height = static_cast<float>(BarHeightMm / ModuleMm);
    // Results below ZINT_ERROR are warnings and the barcode is still painted.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(digits.data()),
                        static_cast<int>(digits.size())) >= ZINT_ERROR ||
        ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0)
        throwFileError(errc::PrinterError);
    // Scales the library's own units to pixels. Sixteen digits take 123 modules, 143 with both
    // quiet zones, so about 1115 pixels at 600 dots per inch, shared out over the vector's width.
    const double unit = modulePixels * (symbol->width + 2 * QuietModules) / symbol->vector->width;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        painter.fillRect(QRectF(x + r->x * unit, y + r->y * unit, r->width * unit, r->height * unit), Qt::black);
    return symbol->vector->height * unit;
}

void QtLinePrinter::printLine(const std::string& line)
{
    if (!painter_) begin();
    if (const std::optional<std::string> digits = barcodeOf(line)) {
        const QFontMetrics metrics(painter_->font(), printer_.get());
        const QRect page = printer_->pageLayout().paintRectPixels(printer_->resolution());
        // The whole barcode on one page: one cut in two reads as nothing.
        const double tall = (BarHeightMm + 2) * printer_->resolution() / 25.4;
        // The height tested has 2 mm to spare: 14 mm, about 331 pixels at 600 dots per inch.
        if (y_ + tall > page.height()) {
            if (!printer_->newPage()) throwFileError(errc::PrinterError);
            y_ = metrics.ascent();
        }
        // y_ is a baseline while the barcode is placed by its top, so the ascent comes off here
        // and goes back on below, with half a line of space on either side.
        const int top = y_ - metrics.ascent() + metrics.lineSpacing() / 2;
        const double drawn = drawBarcode(*painter_, printer_->resolution(), 0, top, *digits);
        y_ = top + static_cast<int>(drawn) + metrics.lineSpacing() / 2 + metrics.ascent();
        return;
    }
    const QFontMetrics metrics(painter_->font(), printer_.get());
    const QRect page = printer_->pageLayout().paintRectPixels(printer_->resolution());
    // A new page is started just before a line needs it, so a document that ends at the foot of a
    // page gets no blank one after it.
    if (y_ > page.height()) {
        if (!printer_->newPage()) throwFileError(errc::PrinterError);
        y_ = metrics.ascent();
    }
    painter_->drawText(0, y_, QString::fromStdString(line));
    y_ += metrics.lineSpacing();
}

void QtLinePrinter::endDoc()
{
    if (!painter_) begin();
    const bool ended = painter_->end();
    const QString pdf = pdfPath_;
    // Comes before the throw, so that a document that failed to end does not stay open for the
    // next printout.
    reset();
    if (!ended) throwFileError(errc::PrinterError);
    if (pdf.isEmpty()) return;
    const QString told = QStringLiteral("No printer is set up on this computer. The printout was saved as %1").arg(pdf);
    // A reporter, when set, gets the message in place of the dialogue box.
    if (pdfReporter_)
        pdfReporter_(told);
    else
        dialogs_.message(told, QStringLiteral("Print"));
}

} // namespace stridemark
