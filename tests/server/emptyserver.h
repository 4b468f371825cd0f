#pragma once

// A test server's night emptied as a new night: every table of the shared
// night emptied (the tables themselves are the organiser's, made when the
// server started), the counts started again, a new night identity.

#include <libpq-fe.h>

#include <cstdlib>
#include <string>

namespace stridemark {

// Empty when done; otherwise what the server said. As the organiser: a
// desk may not empty the night.
inline std::string emptyServer()
{
    const char* owner = std::getenv("STRIDEMARK_TEST_SERVER_OWNER");
    if (!owner) return "no STRIDEMARK_TEST_SERVER_OWNER";
    PGconn* conn = PQconnectdb(owner);
    std::string failure;
    if (PQstatus(conn) != CONNECTION_OK)
        failure = PQerrorMessage(conn);
    else {
        PGresult* r =
            PQexec(conn, "SET client_min_messages = warning; "
                         "TRUNCATE race_in_progress, bets, results, payments, turns, receipts, races, card_posts, roster, scratches "
                         "RESTART IDENTITY CASCADE; "
                         "ALTER SEQUENCE receipt_numbers RESTART; ALTER SEQUENCE list_versions RESTART; "
                         "UPDATE night SET identity = md5(random()::text || clock_timestamp()::text), receipt_night = NULL, "
                         "card_version = 0, roster_version = 0, scratches_version = 0");
        if (PQresultStatus(r) != PGRES_COMMAND_OK) failure = PQerrorMessage(conn);
        PQclear(r);
    }
    PQfinish(conn);
    return failure;
}

} // namespace stridemark
