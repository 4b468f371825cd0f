#pragma once

#include <QString>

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

// The password asked on the terminal without showing it, when standard input
// is one; none otherwise (or when nothing was typed).
QString askPasswordOnTerminal(const QString& question);

} // namespace stridemark
