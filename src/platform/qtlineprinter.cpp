#include "qtlineprinter.h"

#include "dialogs.h"

#include "core/fileerror.h"

#include <QDateTime>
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

void QtLinePrinter::begin()
{
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (QPrinterInfo::defaultPrinter().isNull()) {
        pdfPath_ = QString::fromStdString(dataFolder_()) +
                   QStringLiteral("Printout-%1.pdf")
                       .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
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
    if (!pdf.isEmpty())
        dialogs_.message(QStringLiteral("No printer is set up on this computer. The printout was saved as %1").arg(pdf),
                         QStringLiteral("Print"));
}

} // namespace stridemark
