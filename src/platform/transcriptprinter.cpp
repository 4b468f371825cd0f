/*
 * Prints documents as transcript lines and can act out a printer failure once, either at the
 * opening or at the first line.
 */
#include "transcriptprinter.h"

#include "core/barcodeline.h"
#include "core/fileerror.h"

namespace stridemark {

void TranscriptPrinter::begin()
{
    // A failure set for the first line passes here and stays set for printLine.
    if (failure_ != Failure::AtOpen) return;
    failure_ = Failure::None;
    throwFileError(errc::PrinterError);
}

void TranscriptPrinter::printLine(const std::string& line)
{
    if (failure_ != Failure::None) {
        // Cleared before the throw, so the next attempt prints.
        failure_ = Failure::None;
        throwFileError(errc::PrinterError);
    }
    if (const std::optional<std::string> digits = barcodeOf(line)) {
        transcript_.add(QStringLiteral("PRINT BARCODE ") + QString::fromStdString(*digits));
        return;
    }
    QString text = QString::fromStdString(line);
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    transcript_.add(text.isEmpty() ? QStringLiteral("PRINT") : QStringLiteral("PRINT ") + text);
}

void TranscriptPrinter::endDoc()
{
    transcript_.add(QStringLiteral("ENDDOC"));
}

} // namespace stridemark
