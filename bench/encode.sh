#!/usr/bin/env bash
# Encoding speed of Sonarix.dll against oggenc, in the same run: 60 s of
# 44.1 kHz stereo PCM at quality levels 4 and 1 (oggenc -q 10 and -q 2, the
# same Vorbis qualities). Prints the time ratio Sonarix/oggenc (target <= 1.05).
# Needs a build (script/build), a C++ compiler, sox and oggenc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
plugin=$build/bin/Sonarix.dll
runs=${ENCODE_BENCH_RUNS:-3}

[ -f "$plugin" ] || { echo "no $plugin: run script/build first" >&2; exit 1; }
for tool in sox oggenc c++; do
  command -v $tool >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

c++ -O2 -std=c++17 -I"$root" -I"$root/platform/include" "$root/bench/EncodeBench.cpp" -ldl -o "$work/EncodeBench"

# Music-like input: a chord over pink noise, slowly swelling.
sox -q -n -r 44100 -c 2 -b 16 "$work/in.wav" synth 60 pinknoise synth 60 sine mix 220 synth 60 sine mix 330 \
  synth 60 sine mix 440 tremolo 0.2 40 vol 0.4
sox -q "$work/in.wav" -t raw "$work/in.raw"

# Best of $runs wall-clock times of a command, in seconds.
best_time() {
  local best=""
  for _ in $(seq "$runs"); do
    local start end took
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s.%N)
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    if [ -z "$best" ] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$took; fi
  done
  echo "$best"
}

printf "%-6s %12s %12s %8s\n" level sonarix_s oggenc_s ratio
for pair in "4 10" "1 2"; do
  set -- $pair
  level=$1 q=$2
  ours=$(best_time "$work/EncodeBench" "$plugin" "$work/in.raw" 44100 2 "$level" "$work/ours.ogg")
  peer=$(best_time oggenc -Q -q "$q" -o "$work/peer.ogg" "$work/in.wav")
  awk -v l="$level" -v o="$ours" -v p="$peer" 'BEGIN { printf "%-6s %12.3f %12.3f %8.3f\n", l, o, p, o / p }'
done
