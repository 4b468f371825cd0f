#include "transcriptprinter.h"

#include "core/fileerror.h"

namespace stridemark {

void TranscriptPrinter::printLine(const std::string& line)
{
    if (failNext_) {
        failNext_ = false;
        throwFileError(errc::PrinterError);
    }
    QString text = QString::fromStdString(line);
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    transcript_.add(text.isEmpty() ? QStringLiteral("PRINT") : QStringLiteral("PRINT ") + text);
}

void TranscriptPrinter::endDoc() { transcript_.add(QStringLiteral("ENDDOC")); }

} // namespace stridemark
