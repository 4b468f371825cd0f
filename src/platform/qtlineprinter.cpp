#include "qtlineprinter.h"

#include "dialogs.h"

#include "core/fileerror.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace stridemark {

void QtLinePrinter::endDoc()
{
    const std::vector<std::string> lines = std::move(lines_);
    lines_.clear();
    QPrinter printer(QPrinter::HighResolution);
    QString pdfPath;
    if (QPrinterInfo::defaultPrinter().isNull()) {
        pdfPath = QString::fromStdString(dataFolder_()) +
                  QStringLiteral("Printout-%1.pdf")
                      .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
    } else {
        printer.setPrinterName(QPrinterInfo::defaultPrinter().printerName());
    }
    QPainter painter;
    if (!painter.begin(&printer)) throwFileError(errc::PrinterError);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(10);
    painter.setFont(font);
    const QFontMetrics metrics(font, &printer);
    const int lineHeight = metrics.lineSpacing();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    int y = metrics.ascent();
    for (const std::string& line : lines) {
        if (y > page.height()) {
            if (!printer.newPage()) throwFileError(errc::PrinterError);
            y = metrics.ascent();
        }
        painter.drawText(0, y, QString::fromStdString(line));
        y += lineHeight;
    }
    if (!painter.end()) throwFileError(errc::PrinterError);
    if (!pdfPath.isEmpty())
        dialogs_.message(QStringLiteral("No printer is set up on this computer. The printout was saved as %1")
                             .arg(pdfPath),
                         QStringLiteral("Print"));
}

} // namespace stridemark
