#pragma once

// The night shared by several desks, as the program and its tools open it:
// a store of the night's money and no more. What keeps it (the hall's
// PostgreSQL server) stays behind this one call.

#include "desk/nightstore.h"

#include <memory>
#include <string>

namespace stridemark {

// Connects to the hall's server at conninfo (a libpq connection string or
// URI; the password from the user's password file). desk names this desk in
// what it writes; empty: the computer's name. trustFile: where the desk
// keeps the certificates of the servers it trusts (see PgNightStore). Throws
// FileError when the server cannot be reached (errc::ServerPassword: it wants
// a password this desk does not have right), refuses the desk, is not the
// server trusted, or has no night's tables.
std::unique_ptr<NightStore> openSharedNight(const std::string& conninfo, const std::string& desk = {},
                                            const std::string& trustFile = {});

} // namespace stridemark
