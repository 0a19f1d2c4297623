#!/usr/bin/env bash
# Listing a large folder in the file list against the host's `ls`, in the
# same run: a folder of $FILELIST_BENCH_FILES files (default 20000) of
# different sizes is read, sorted by name and its first page painted
# (against `ls -l` of the same folder), then also sorted by size and painted
# again (against `ls -l --sort=size`). Each side runs $FILELIST_BENCH_RUNS
# times (default 7) by turns, each run a whole process. Prints the median
# and best wall seconds and the time ratios ours/peer (below 1: ours is
# faster). Needs a build (script/build) and a C++ compiler.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
files=${FILELIST_BENCH_FILES:-20000}
runs=${FILELIST_BENCH_RUNS:-7}
source "$root/bench/alternate.sh"

[ -f "$build/libvocel_filemanager.a" ] || { echo "no build in $build: run script/build first" >&2; exit 1; }
command -v c++ >/dev/null || { echo "missing c++" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

c++ -O2 -std=c++17 -fno-exceptions -fno-rtti -I"$root" -I"$root/platform/include" "$root/bench/FileListBench.cpp" \
  -Wl,--start-group "$build/libvocel_filemanager.a" "$build/libvocel_foundation.a" \
  "$build/resources/libvocel_resources.a" -Wl,--end-group "$build/bin/libvocelplatform.so" \
  -Wl,-rpath,"$build/bin" -o "$work/FileListBench"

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

echo "$files files; ratio = ours/peer wall time"
alternate_header
alternate by-name "$runs" ours_name peer_name
alternate by-size "$runs" ours_size peer_size
