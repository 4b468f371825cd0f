#!/usr/bin/env bash
# Peak memory (maximum resident set) of the program through a full race: 21
# horses, 200 bettors, 998 bet records; it opens the betting screen, places a
# bet and pays for it, opens the summary, and calculates and lists the payoffs.
#   bench/fullrace-memory.sh
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-$repo/build}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cmake --build "$build" --target stridemark-scenario >/dev/null
printf '"Bench","%s/"\r\n' "$dir" > "$dir/Init"
for p in $(seq 21); do printf '"%d","%d","%d","HORSE %d"\r\n' "$p" $((p % 5 == 0)) "$p" "$p"; done > "$dir/Horses"
for b in $(seq 200); do printf '%d,"BETTOR-%d"\r\n' "$b" "$b"; done > "$dir/Bettors"
for i in $(seq 0 997); do printf '%d,%d,%d,2\r\n' $((1 + i % 200)) $((1 + i % 21)) $((1 + i % 3)); done > "$dir/Bets"
cp "$dir/Bets" "$dir/Betsbackup"
cat > "$dir/race.scn" <<'SCN'
click cmdbet
pick cbobettor BETTOR-7
click cmdhorse3
click cmdwin
click cmd100
click cmddone
answer OK
answer Cancel
click cmdpay
click cmdsummary
click cmdreturn
click Command1
click cmdpay
pick lstwinners #2
click cmdwinner
pick lstwinners #4
click cmdplace
pick lstwinners #6
click cmdshow
answer Cancel
click cmdpayoff
SCN
QT_QPA_PLATFORM=offscreen /usr/bin/time -f "%M %e" -o "$dir/time" \
    "$build/stridemark-scenario" --data-dir "$dir" "$dir/race.scn" > "$dir/out"
if grep -q '^ERROR' "$dir/out"; then cat "$dir/out"; exit 1; fi
read -r kb seconds < "$dir/time"
awk -v kb="$kb" -v s="$seconds" 'BEGIN { printf "full race: peak memory %.1f MB, %.2f s for the whole run\n", kb / 1024, s }'
