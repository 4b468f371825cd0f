/*
 * Keeps the login and certificate data a desk needs to reach its server, in line-based files. A
 * join file is read and checked first, then its password and fingerprint are stored; a password
 * typed by hand can instead be tried through a temporary password file and is stored only if the
 * attempt does not throw. Both stores are updated the same way: the lines of other servers are
 * carried over, the new line goes last, and the whole file is replaced in one commit.
 */
#include "serverpassword.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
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
    // Backslashes go first: done second, this would double the ones just put before the colons.
    // The text a:b\c becomes a\:b\\c.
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
    // QSaveFile writes to a temporary file and puts it in place of path at the commit, so a failed
    // write leaves the old file as it was.
    return out.write(kept) == kept.size() && out.commit() &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool tryPasswordThenKeep(const QString& passwordFile, const QString& address, const QString& password,
                         const std::function<void()>& open)
{
    // Removed with the trial file in it when this function returns or throws.
    QTemporaryDir trial;
    const QString trialFile = trial.path() + QStringLiteral("/pgpass");
    if (!trial.isValid() || !keepServerPassword(trialFile, address, password)) return false;
    const QByteArray before = qgetenv("PGPASSFILE");
    // Unset and set to nothing both read as an empty value, so which of the two it was is
    // remembered apart.
    const bool had = qEnvironmentVariableIsSet("PGPASSFILE");
    const auto restore = [&] { had ? qputenv("PGPASSFILE", before) : qunsetenv("PGPASSFILE"); };
    // The variable holds for the whole process and is put back right after open, so open must do
    // its connecting before it returns.
    qputenv("PGPASSFILE", trialFile.toLocal8Bit());
    try {
        open();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return keepServerPassword(passwordFile, address, password);
}

std::optional<DeskJoin> readJoinFile(const QString& path, QString& why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("The join file %1 cannot be read (%2).").arg(path, file.errorString());
        return std::nullopt;
    }
    DeskJoin join;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        // A line without a blank has no value and is skipped; when a key comes twice, the later
        // line counts.
        if (space < 0) continue;
        const QString key = line.left(space), value = line.mid(space + 1).trimmed();
        if (key == QLatin1String("address")) join.address = value;
        if (key == QLatin1String("password")) join.password = value;
        if (key == QLatin1String("fingerprint"))
            join.fingerprint = value.startsWith(QLatin1String("SHA256 ")) ? value.mid(7) : value;
    }
    const QUrl url(join.address);
    // A SHA-256 fingerprint is 32 bytes written as hex pairs, so 31 colons stand between them.
    // Only the colons are counted here, not the digits.
    if (!url.isValid() || url.host().isEmpty() || url.userName().isEmpty() || join.password.isEmpty() ||
        join.fingerprint.count(QLatin1Char(':')) != 31) {
        why = QStringLiteral("%1 is not a desk's join file as stridemark-server add-desk writes it (an address, a "
                             "fingerprint and a password): ask the organiser for the desk's file again.")
                  .arg(path);
        return std::nullopt;
    }
    return join;
}

bool keepJoin(const DeskJoin& join, const QString& passwordFile, const QString& trustFile, QString& why)
{
    // The password goes first, so when it cannot be kept the trust file is not touched.
    if (!keepServerPassword(passwordFile, join.address, join.password)) {
        why = QStringLiteral("The desk's password could not be kept in %1.").arg(passwordFile);
        return false;
    }
    const QUrl url(join.address);
    const QString server = url.host() + QLatin1Char(':') + QString::number(url.port(5432));
    QByteArray kept;
    QFile file(trustFile);
    if (file.open(QIODevice::ReadOnly)) {
        // The blank after the port ends the match, so an entry for hall:543 does not drop one for
        // hall:5432.
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty() && !QString::fromUtf8(line).startsWith(server + QLatin1Char(' '))) kept += line + '\n';
        file.close();
    }
    kept += (server + QLatin1Char(' ') + join.fingerprint + QLatin1Char('\n')).toUtf8();
    QSaveFile out(trustFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(kept) != kept.size() || !out.commit()) {
        why = QStringLiteral("The server's certificate could not be kept in %1.").arg(trustFile);
        return false;
    }
    return true;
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
    // Asked on standard error, which keeps the question out of redirected standard output.
    std::fprintf(stderr, "%s", qPrintable(question));
    std::fflush(stderr);
    termios before{};
    const bool quiet = tcgetattr(STDIN_FILENO, &before) == 0;
    if (quiet) {
        termios hidden = before;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also throws away input typed before the question and not yet read.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    std::string typed;
    std::getline(std::cin, typed);
    if (quiet) tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    // With the echo off, the operator's Enter did not move the cursor to a new line.
    std::fprintf(stderr, "\n");
    return QString::fromStdString(typed);
}

} // namespace stridemark
