#!/usr/bin/env bash
# File operations of the file manager against the host's tools, in the same
# run: copying a tree of $FILEOPS_BENCH_FILES files (default 2000) holding
# $FILEOPS_BENCH_MB MB (default 1024) against `cp -r`, and deleting it into
# the Recycle Bin against moving every file into one folder with `mv`. Each
# side runs $FILEOPS_BENCH_RUNS times (default 3) by turns on a fresh copy of
# the tree; only the operation is timed, each side starting with nothing
# left to write back. Prints the median and best wall
# seconds and the time ratios ours/peer (below 1: ours is faster).
# Both sides must copy every byte and empty the source. Needs a build
# (script/build); the tree lives in a
# temporary folder ($TMPDIR), twice its size at most.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
files=${FILEOPS_BENCH_FILES:-2000}
megabytes=${FILEOPS_BENCH_MB:-1024}
runs=${FILEOPS_BENCH_RUNS:-3}
source "$root/bench/alternate.sh"

source "$root/bench/check.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench_link FileOpsBench

# The template tree: 20 folders of equal share, files of equal size.
template=$work/template
per_file=$((megabytes * 1048576 / files))
for ((i = 0; i < files; i++)); do
  folder=$template/d$((i % 20))
  mkdir -p "$folder"
  head -c "$per_file" /dev/urandom >"$folder/f$i.wav"
done
device=$work/device
mkdir -p "$device/fs"

fresh_tree() {
  rm -rf "$device/fs/src" "$device/fs/dst" "$device/fs/~Recycled" "$work/peer"
  cp -r "$template" "$device/fs/src"
  mkdir -p "$work/peer"
  cp -r "$template" "$work/peer/src"
  sync
}

ours_copy() { "$work/FileOpsBench" "$device" copy; }
peer_copy() { cp -r "$work/peer/src" "$work/peer/dst"; }
ours_recycle() { "$work/FileOpsBench" "$device" recycle; }
peer_recycle() { mkdir -p "$work/peer/bin" && find "$work/peer/src" -type f -exec mv -t "$work/peer/bin" {} + &&
  rm -r "$work/peer/src"; }

bench_case() {
  local label=$1 ours=$2 peer=$3 i ours_times="" peer_times=""
  for ((i = 0; i < runs; i++)); do
    fresh_tree
    ours_times+="$(bench_seconds "$ours")"$'\n'
    # What one side left to write back must not slow the other's run.
    sync
    peer_times+="$(bench_seconds "$peer")"$'\n'
  done
  read -r ours_median ours_best < <(printf "%s" "$ours_times" | bench_median_best)
  read -r peer_median peer_best < <(printf "%s" "$peer_times" | bench_median_best)
  awk -v l="$label" -v om="$ours_median" -v ob="$ours_best" -v pm="$peer_median" -v pb="$peer_best" \
    'BEGIN { printf "%-12s %10.3f %10.3f %10.3f %10.3f %9.2f %9.2f\n", l, om, ob, pm, pb, om / pm, ob / pb }'
}

echo "$files files, $megabytes MB; ratio = ours/peer wall time"
alternate_header
bench_case copy ours_copy peer_copy
check_same_tree "ours' copy" "$template" "$device/fs/dst"
check_same_tree "cp's copy" "$template" "$work/peer/dst"
bench_case recycle ours_recycle peer_recycle
check_recycled() {
  [ ! -e "$2" ] || bench_fail "$1 left $2"
  [ "$(find "$3" -type f -name 'f*' | wc -l)" -eq "$files" ] || bench_fail "$1 did not move all $files files into $3"
}
check_recycled ours "$device/fs/src" "$device/fs/~Recycled"
check_recycled "find + mv" "$work/peer/src" "$work/peer/bin"
