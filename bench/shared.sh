#!/usr/bin/env bash
# The shared night's benchmarks against a PostgreSQL server of their own
# (made by scripts/stridemark-server, loopback, commits synced as always).
#   bench/shared.sh [BUILD_DIR] [benchmark options]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true
exec "$here/tests/server/with-server" "$here/scripts/stridemark-server" "$build/bench/shared_bench" "$@"
