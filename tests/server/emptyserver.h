#pragma once

// A test server's night emptied: every table of the shared night dropped, so
// that the next desk to connect makes them anew.

#include <libpq-fe.h>

#include <string>

namespace stridemark {

// Empty when done; otherwise what the server said.
inline std::string emptyServer(const char* conninfo)
{
    PGconn* conn = PQconnectdb(conninfo);
    std::string failure;
    if (PQstatus(conn) != CONNECTION_OK)
        failure = PQerrorMessage(conn);
    else {
        PGresult* r = PQexec(conn, "SET client_min_messages = warning; "
                                   "DROP TABLE IF EXISTS race_in_progress, bets, results, payments, shared_files, "
                                   "turns CASCADE; DROP SEQUENCE IF EXISTS receipt_numbers, shared_versions");
        if (PQresultStatus(r) != PGRES_COMMAND_OK) failure = PQerrorMessage(conn);
        PQclear(r);
    }
    PQfinish(conn);
    return failure;
}

} // namespace stridemark
