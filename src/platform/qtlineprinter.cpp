#include "qtlineprinter.h"

#include "dialogs.h"

#include "core/fileerror.h"

#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace stridemark {

QtLinePrinter::QtLinePrinter(Dialogs& dialogs, FolderSource dataFolder)
    : dialogs_(dialogs), dataFolder_(std::move(dataFolder))
{
}

QtLinePrinter::~QtLinePrinter() { reset(); }

void QtLinePrinter::reset()
{
    if (painter_ && painter_->isActive()) painter_->end();
    painter_.reset();
    printer_.reset();
    pdfPath_.clear();
}

namespace {
QString printoutName()
{
    return QStringLiteral("Printout-%1.pdf").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
}
} // namespace

void QtLinePrinter::begin()
{
    if (!painter_) open(QPrinterInfo::defaultPrinter().isNull());
}

void QtLinePrinter::discard()
{
    if (printer_ && pdfPath_.isEmpty()) printer_->abort();
    const QString pdf = pdfPath_;
    reset();
    if (!pdf.isEmpty()) QFile::remove(pdf);
}

QString QtLinePrinter::saveAsPdf(const std::string& folder, const std::vector<std::string>& lines)
{
    class Silent : public Dialogs {
    public:
        bool message(const QString&, const QString&, Buttons) override { return true; }
        std::optional<QString> input(const QString&, const QString&, const QString&) override { return {}; }
    } silent;
    QtLinePrinter pdf(silent, [&folder] { return folder; });
    pdf.open(true);
    const QString path = pdf.pdfPath_;
    for (const std::string& line : lines) pdf.printLine(line);
    pdf.endDoc();
    return path;
}

void QtLinePrinter::open(bool pdf)
{
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (pdf) {
        pdfPath_ = QString::fromStdString(dataFolder_()) +
                   printoutName();
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(pdfPath_);
    } else {
        printer_->setPrinterName(QPrinterInfo::defaultPrinter().printerName());
    }
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        reset();
        throwFileError(errc::PrinterError);
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(10);
    painter_->setFont(font);
    y_ = QFontMetrics(font, printer_.get()).ascent();
}

void QtLinePrinter::printLine(const std::string& line)
{
    if (!painter_) begin();
    const QFontMetrics metrics(painter_->font(), printer_.get());
    const QRect page = printer_->pageLayout().paintRectPixels(printer_->resolution());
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
    reset();
    if (!ended) throwFileError(errc::PrinterError);
    if (pdf.isEmpty()) return;
    const QString told = QStringLiteral("No printer is set up on this computer. The printout was saved as %1").arg(pdf);
    if (pdfReporter_)
        pdfReporter_(told);
    else
        dialogs_.message(told, QStringLiteral("Print"));
}

} // namespace stridemark
