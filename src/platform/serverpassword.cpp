#include "serverpassword.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace stridemark {

namespace {

// A field of a password file line: ':' and '\' are escaped.
QString passFileField(const QString& text)
{
    QString field = text;
    field.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    field.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return field;
}

} // namespace

QString passwordFilePath()
{
    return qEnvironmentVariableIsSet("PGPASSFILE") ? qEnvironmentVariable("PGPASSFILE")
                                                   : QDir::homePath() + QStringLiteral("/.pgpass");
}

bool keepServerPassword(const QString& path, const QString& address, const QString& password)
{
    const QUrl url(address);
    const QString server = passFileField(url.host()) + ':' + QString::number(url.port(5432)) + ':' +
                           passFileField(url.path().mid(1)) + ':' + passFileField(url.userName()) + ':';
    QByteArray kept;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty() && !QString::fromUtf8(line).startsWith(server)) kept += line + '\n';
        file.close();
    }
    kept += (server + passFileField(password) + '\n').toUtf8();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // Readable by its owner only before the password is in it.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return out.write(kept) == kept.size() && out.commit() &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString trustedServersPath()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/stridemark");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/hall-servers");
}

QString askPasswordOnTerminal(const QString& question)
{
    if (!isatty(STDIN_FILENO)) return {};
    std::fprintf(stderr, "%s", qPrintable(question));
    std::fflush(stderr);
    termios before{};
    const bool quiet = tcgetattr(STDIN_FILENO, &before) == 0;
    if (quiet) {
        termios hidden = before;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    std::string typed;
    std::getline(std::cin, typed);
    if (quiet) tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    std::fprintf(stderr, "\n");
    return QString::fromStdString(typed);
}

} // namespace stridemark
