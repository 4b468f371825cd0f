/*
 * Collects the lines of a scripted run and passes each to the sink, if there is one, until the
 * first failure, whose reason is the one kept.
 */
#include "transcript.h"

namespace stridemark {

void Transcript::add(const QString& line)
{
    if (failed_) return;
    lines_.append(line);
    if (sink_) sink_(line);
}

void Transcript::fail(const QString& why)
{
    if (failed_) return;
    failed_ = true;
    failure_ = why;
}

QString Transcript::escaped(QString text)
{
    // The pair goes first, or one CR LF would come out as two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    return text;
}

} // namespace stridemark
