// Several desks on one PostgreSQL database, beside the single desk's files:
// a bet's round trip (one statement, committed and synced by the server),
// the file desk's synced append of the same bet in the same run, and how
// long a bet takes to reach a second desk's odds (announced on commit,
// heard, the ledger read again and the odds computed).
// Run through the test server: bench/shared.sh (or
// tests/server/with-server scripts/stridemark-server build/bench/shared_bench).

#include "core/ledger_types_dummy.h"
