#!/usr/bin/env bash
# Repainting a list view while it scrolls, 240x320 off screen: a report list
# of 100 000 owner-data items stepped a page down at a time, against the
# same list holding 40 items of its own swung between its ends (a whole page
# of new rows each step either way). Prints microseconds per repaint of each,
# the ratio owner-data/plain (goal: about 1, the item count costs nothing)
# and the share of a 60 Hz frame one repaint takes (goal: well under 1).
# $LISTVIEW_BENCH_REPAINTS repaints per round (default 500), 7 rounds by
# turns, medians. Needs a build (script/build) and a C++ compiler.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
repaints=${LISTVIEW_BENCH_REPAINTS:-500}

[ -f "$build/bin/libvocelplatform.so" ] || { echo "no $build/bin/libvocelplatform.so: run script/build first" >&2; exit 1; }
command -v c++ >/dev/null || { echo "missing c++" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

c++ -O2 -std=c++17 -fno-exceptions -fno-rtti -I"$root/platform/include" "$root/bench/ListViewBench.cpp" \
  "$build/bin/libvocelplatform.so" -Wl,-rpath,"$build/bin" -o "$work/ListViewBench"

VOCEL_DISPLAY=none SDL_VIDEODRIVER=dummy VOCEL_MESSAGEBOX=default "$work/ListViewBench" "$work/device" "$repaints" | awk '
  { us[$1] = $2 }
  END {
    printf "%-12s %12s\n", "case", "us/repaint"
    printf "%-12s %12.1f\n", "owner-data", us["owner-data"]
    printf "%-12s %12.1f\n", "plain", us["plain"]
    printf "ratio owner-data/plain %.2f, share of a 60 Hz frame %.3f\n", us["owner-data"] / us["plain"], us["owner-data"] / 16667
  }'
