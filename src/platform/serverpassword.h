#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace stridemark {

// The user's password file for the hall's server: $PGPASSFILE, else ~/.pgpass.
QString passwordFilePath();

// The desk's password for the server at address (postgresql://USER@HOST:PORT/DB)
// kept in the password file at path, readable by its owner only (the client
// library will not read it otherwise). A line kept before for the same server
// (a wrong password) is replaced: the library takes the first that matches.
// The file is written whole. False when it could not be written.
bool keepServerPassword(const QString& path, const QString& address, const QString& password);

// Where this user's desks keep the certificates of the hall's servers they
// trust, as ssh keeps its known hosts: $XDG_CONFIG_HOME/stridemark/hall-servers
// (~/.config/...), its folder made when missing.
QString trustedServersPath();

// A password typed just now, tried before it is kept: open runs with the
// client library's password file ($PGPASSFILE) a private one that holds just
// this password for address; once open returns, the password is kept in
// passwordFile (false: it could not be). Whatever open throws (the server
// refusing the password, say) is thrown on, and passwordFile is left as it
// was: a wrong password never replaces the one the desk had.
bool tryPasswordThenKeep(const QString& passwordFile, const QString& address, const QString& password,
                         const std::function<void()>& open);

// A desk's join file, as the organiser's stridemark-server add-desk writes it:
// the server's address with the desk's own login, the fingerprint of the
// server's certificate (AB:CD:..., without "SHA256 "), the desk's password.
struct DeskJoin {
    QString address;
    QString fingerprint;
    QString password;
};
// Nothing, with why, when the file cannot be read or lacks any of them.
std::optional<DeskJoin> readJoinFile(const QString& path, QString& why);
// The desk made ready to connect: its password kept in the password file, and
// the server's fingerprint in the trusted servers' file (in place of one kept
// for the same address: the organiser's file says which certificate is the
// hall's). False, with why, when either could not be written.
bool keepJoin(const DeskJoin& join, const QString& passwordFile, const QString& trustFile, QString& why);

// The password asked on the terminal without showing it, when standard input
// is one; none otherwise (or when nothing was typed).
QString askPasswordOnTerminal(const QString& question);

} // namespace stridemark
