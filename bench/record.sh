#!/usr/bin/env bash
# Capture throughput of the recorder on the file input back end with no clock
# limit: seconds of 16 kHz mono audio recorded to OGG (Sonarix, level 2) per
# second of wall time, beside oggenc -q 5 (the same Vorbis quality) encoding
# the same PCM in the same run. Prints both and the ratio recorder/oggenc.
# Needs a build (script/build), a C++ compiler, sox and oggenc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
seconds=${RECORD_BENCH_SECONDS:-120}
runs=${RECORD_BENCH_RUNS:-3}

[ -f "$build/bin/Sonarix.dll" ] || { echo "no $build/bin/Sonarix.dll: run script/build first" >&2; exit 1; }
for tool in sox oggenc c++; do
  command -v $tool >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

c++ -O2 -std=c++17 -fno-exceptions -fno-rtti -I"$root" -I"$root/platform/include" "$root/bench/RecordBench.cpp" \
  -Wl,--start-group "$build/libvocel_audio.a" "$build/libvocel_foundation.a" "$build/resources/libvocel_resources.a" \
  -Wl,--end-group "$build/bin/libvocelplatform.so" -Wl,-rpath,"$build/bin" -o "$work/RecordBench"

# Speech-like input: a swept tone over pink noise, with a pause every few seconds.
sox -q -n -r 16000 -c 1 -b 16 -e signed-integer -t wavpcm "$work/in.wav" synth "$seconds" pinknoise synth "$seconds" sine mix 200-2000 \
  tremolo 0.3 90 vol 0.5

# Best of $runs: the recorder's own wall time, and oggenc's. With no clock
# limit the input device captures faster than the processing thread encodes;
# buffers are then refilled before use (the design allows nine buffer
# durations of processing), so the file input is looped to keep the content
# real audio. The throughput measured is the processing thread's: chain,
# encoder and writer on every buffer.
best() { sort -g | head -1; }
ours=$(for _ in $(seq "$runs"); do
  rm -rf "$work/device"
  VOCEL_AUDIO_IN="wavloop:$work/in.wav" VOCEL_AUDIO_CLOCK=0 "$work/RecordBench" "$work/device" \
    "$build/bin/Sonarix.dll" "$seconds" | awk '{ print $1 }'
done | best)
peer=$(for _ in $(seq "$runs"); do
  start=$(date +%s.%N)
  oggenc -Q -q 5 -o "$work/peer.ogg" "$work/in.wav"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
done | best)

awk -v s="$seconds" -v o="$ours" -v p="$peer" 'BEGIN {
  printf "%-10s %12s %14s\n", "", "wall_s", "audio_s/wall_s"
  printf "%-10s %12.3f %14.1f\n", "recorder", o, s / o
  printf "%-10s %12.3f %14.1f\n", "oggenc", p, s / p
  printf "ratio recorder/oggenc (throughput): %.3f\n", p / o
}'
