#!/usr/bin/env bash
# Speed of the skin engine on the default skins of two screens, 240x320 and
# 480x800 (bench/SkinBench.cpp), against its peer in the same run: libpng,
# the decoder under the platform's picture loading, decoding the same
# picture files alone, the two by turns in each round. Printed per screen,
# median and best over the rounds in ms:
#   engine   load, build and first paint of the skin from a fresh context
#   decode   the skin's picture files decoded to RGB by libpng alone
#   ratio    engine / decode of the medians and of the bests: what the
#            engine adds to decoding (goal: 1.5)
#   repaint  one repaint of the time element showing a new second (median)
# $SKIN_BENCH_ROUNDS rounds (default 15). The driver fails where the skin
# does not build or a picture does not decode. Needs a build (script/build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
rounds=${SKIN_BENCH_ROUNDS:-15}

source "$root/bench/check.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench_link SkinBench

export VOCEL_DEVICE_ROOT=$work/device VOCEL_DISPLAY=none VOCEL_MESSAGEBOX=default
# Fixed heap thresholds: freed pictures are reused by the next round on both
# sides. Left to itself, the allocator moves its thresholds by the largest
# block freed so far, so that whether a side pays the kernel's first-touch
# faults again each round depended on the other side's allocations.
export GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456
mkdir -p "$work/device/fs/Skins"
cp -r "$root"/resources/skins/default* "$work/device/fs/Skins/"

echo "$rounds rounds a screen; ms; ratio = engine/decode"
printf "%-9s %10s %10s %10s %10s %9s %9s %9s\n" screen eng_med eng_best dec_med dec_best ratio_med ratio_best repaint
for screen in 240x320 480x800; do
  VOCEL_SCREEN=$screen "$work/SkinBench" "$rounds"
done
