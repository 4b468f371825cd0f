#!/usr/bin/env bash
# Times a whole start-up to the main menu and exit: the scenario runner on an
# empty script, against an Init file in a fresh folder. Usage: bench/startup.sh [runs]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-20}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '"Bench","%s/"\r\n' "$dir" > "$dir/Init"
: > "$dir/empty.scn"
runner=$repo/build/stridemark-scenario
export QT_QPA_PLATFORM=offscreen
start=$(date +%s%N)
for _ in $(seq "$runs"); do "$runner" --data-dir "$dir" "$dir/empty.scn" >/dev/null 2>&1; done
end=$(date +%s%N)
echo "start-up to main menu and exit: $(( (end - start) / runs / 1000000 )) ms per run over $runs runs"
