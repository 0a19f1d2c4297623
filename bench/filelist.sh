#!/usr/bin/env bash
# Listing a large folder in the file list against the host's `ls`, in the
# same run: a folder of $FILELIST_BENCH_FILES files (default 20000) of
# different sizes is read, sorted by name and its first page painted
# (against `ls -l` of the same folder), then also sorted by size and painted
# again (against `ls -l --sort=size`). Each side runs $FILELIST_BENCH_RUNS
# times (default 7) by turns, each run a whole process. Prints the median
# and best wall seconds and the time ratios ours/peer (below 1: ours is
# faster). Both sides must list every file. Needs a build (script/build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
files=${FILELIST_BENCH_FILES:-20000}
runs=${FILELIST_BENCH_RUNS:-7}
source "$root/bench/alternate.sh"

source "$root/bench/check.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench_link FileListBench

device=$work/device
folder=$device/fs/big
mkdir -p "$folder"
# Names in no order, sizes from 0 to 4 KB.
for ((i = 0; i < files; i++)); do
  printf "%*s" $(((i * 7919) % 4096)) "" >"$folder/rec$(((i * 7919) % 100003)).wav"
done

export VOCEL_DISPLAY=none SDL_VIDEODRIVER=dummy VOCEL_MESSAGEBOX=default
ours_name() { "$work/FileListBench" "$device" big name; }
peer_name() { ls -l "$folder"; }
ours_size() { "$work/FileListBench" "$device" big size; }
peer_size() { ls -l --sort=size "$folder"; }

# Both sides list every file (names collide now and then, so count them).
listed=$(ls -1 "$folder" | wc -l)
[ "$(ls -l "$folder" | tail -n +2 | wc -l)" -eq "$listed" ] || bench_fail "ls -l lists a different count"
for order in name size; do
  count=$("$work/FileListBench" "$device" big "$order") || bench_fail "ours failed to list by $order"
  [ "$count" -eq "$listed" ] || bench_fail "ours listed $count of $listed files by $order"
done

echo "$files files; ratio = ours/peer wall time"
alternate_header
alternate by-name "$runs" ours_name peer_name
alternate by-size "$runs" ours_size peer_size
