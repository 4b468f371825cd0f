#!/usr/bin/env bash
# Start-up to the main menu, against a minimal Qt Widgets program that shows one
# full-screen window, measured side by side in one run: the two are started in
# turn, each stops at its window's first paint. Reports the median wall time
# of each, their ratio and the peak memory (maximum resident set) of each.
#   bench/startup.sh [runs] [platform]    platform: xvfb (default) or offscreen
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-30}
platform=${2:-xvfb}
build=${BUILD:-$repo/build}
dir=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
cmake --build "$build" --target stridemark minimal_window >/dev/null
printf '"Bench","%s/"\r\n' "$dir" > "$dir/Init"
export HOME=$dir STRIDEMARK_QUIT_AFTER_FIRST_PAINT=1
if [ "$platform" = xvfb ]; then
    display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$display QT_QPA_PLATFORM=xcb
    sleep 1
else
    export QT_QPA_PLATFORM=offscreen
fi

one() { # label command...: appends "milliseconds kilobytes" to $dir/label
    local label=$1 start end
    shift
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$dir/one" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000 )) $(cat "$dir/one")" >> "$dir/$label"
}
"$build/stridemark" --data-dir "$dir" >/dev/null 2>&1 || true # warm the caches
"$build/bench/minimal_window" >/dev/null 2>&1 || true
for _ in $(seq "$runs"); do
    one program "$build/stridemark" --data-dir "$dir"
    one minimal "$build/bench/minimal_window"
done
median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
p=$(cut -d' ' -f1 "$dir/program" | median)
m=$(cut -d' ' -f1 "$dir/minimal" | median)
pm=$(cut -d' ' -f2 "$dir/program" | sort -n | tail -1)
mm=$(cut -d' ' -f2 "$dir/minimal" | sort -n | tail -1)
awk -v p="$p" -v m="$m" -v pm="$pm" -v mm="$mm" -v runs="$runs" -v plat="$platform" 'BEGIN {
    printf "start-up to the first paint (%s, median of %d runs each)\n", plat, runs
    printf "  stridemark      %6.1f ms   peak memory %6.1f MB\n", p / 1000, pm / 1024
    printf "  minimal window  %6.1f ms   peak memory %6.1f MB\n", m / 1000, mm / 1024
    printf "  ratio           %6.2f\n", p / m
}'
