#!/usr/bin/env bash
# Repainting a list view while it scrolls, 240x320 off screen: a report list
# of 100 000 owner-data items stepped a page down at a time, against the
# same list holding 40 items of its own swung between its ends (a whole page
# of new rows each step either way). Prints microseconds per repaint of each,
# the ratio owner-data/plain (goal: about 1, the item count costs nothing)
# and the share of a 60 Hz frame one repaint takes (goal: well under 1).
# $LISTVIEW_BENCH_REPAINTS repaints per round (default 500), 7 rounds by
# turns, medians. Needs a build (script/build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
repaints=${LISTVIEW_BENCH_REPAINTS:-500}

source "$root/bench/check.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench_link ListViewBench

VOCEL_DISPLAY=none SDL_VIDEODRIVER=dummy VOCEL_MESSAGEBOX=default "$work/ListViewBench" "$work/device" "$repaints" | awk '
  { us[$1] = $2 }
  END {
    if (!(us["owner-data"] > 0 && us["plain"] > 0)) { print "bench check failed: a list did not repaint" > "/dev/stderr"; exit 1 }
    printf "%-12s %12s\n", "case", "us/repaint"
    printf "%-12s %12.1f\n", "owner-data", us["owner-data"]
    printf "%-12s %12.1f\n", "plain", us["plain"]
    printf "ratio owner-data/plain %.2f, share of a 60 Hz frame %.3f\n", us["owner-data"] / us["plain"], us["owner-data"] / 16667
  }'
