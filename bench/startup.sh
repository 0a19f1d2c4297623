#!/usr/bin/env bash
# Start-up cost of the platform layer, each side against a peer in the same
# run, alternating run by run (bench/StartupBench.cpp):
#   empty     an empty device program against an empty C program (goal: 2x)
#   handover  a second Vocel.exe handing its command line to the running one,
#             against the empty C program, a peer as cheap as `true` (goal: 2x)
#   encode    Sonarix.dll against oggenc on 60 s ($STARTUP_BENCH_SECONDS) of
#             16 kHz mono speech, level 2 and oggenc -q 5, the same Vorbis
#             quality (goal: 1.03); both outputs must last as long as the input
# STARTUP_BENCH_SKIP_ENCODE=1 leaves the encode row out.
# Prints median and best times in ms and the ratios. Needs a build with the
# tests' helpers (script/build), a C compiler, sox and oggenc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
runs=${STARTUP_BENCH_RUNS:-300}
encode_runs=${STARTUP_BENCH_ENCODE_RUNS:-9}
seconds=${STARTUP_BENCH_SECONDS:-60}
source "$root/bench/check.sh"

for file in bin/Vocel.exe bin/Sonarix.dll tests/helpers/emptyprogram tools/vdevice; do
  [ -e "$build/$file" ] || { echo "no $build/$file: run script/build first" >&2; exit 1; }
done
for tool in sox soxi oggenc cc; do
  command -v $tool >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d)
export VOCEL_DEVICE_ROOT=$work/device VOCEL_AUDIO_IN=null VOCEL_AUDIO_OUT=null SDL_VIDEODRIVER=dummy
running=""
finish() {
  if [ -n "$running" ]; then
    "$program" -exit >/dev/null 2>&1 || true
    wait "$running" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT

bench_link StartupBench
bench_link EncodeBench
echo 'int main(void) { return 0; }' | cc -O2 -x c - -o "$work/plain"

printf "%-9s %10s %10s %10s %10s %8s %8s\n" case ours_med ours_best peer_med peer_best ratio_med ratio_best
row() { printf "%-9s " "$1"; shift; "$work/StartupBench" "$@"; }

row empty "$runs" "$build/tests/helpers/emptyprogram" -- "$work/plain"

"$build/tools/vdevice" stage "$build/bin" >/dev/null
program="$VOCEL_DEVICE_ROOT/fs/Program Files/Vocel/Vocel.exe"
"$program" >/dev/null 2>&1 &
running=$!
for _ in $(seq 200); do
  [ -S "$VOCEL_DEVICE_ROOT/run/windows/$running.sock" ] && break
  sleep 0.05
done
[ -S "$VOCEL_DEVICE_ROOT/run/windows/$running.sock" ] || { echo "Vocel.exe did not start" >&2; exit 1; }
row handover "$runs" "$program" hello -- "$work/plain"

# Speech-like input: a swept tone over pink noise, with a pause every few seconds.
sox -q -n -r 16000 -c 1 -b 16 -e signed-integer -t wavpcm "$work/in.wav" synth "$seconds" pinknoise \
  synth "$seconds" sine mix 200-2000 tremolo 0.3 90 vol 0.5
sox -q "$work/in.wav" -t raw "$work/in.raw"
[ -n "${STARTUP_BENCH_SKIP_ENCODE:-}" ] && exit 0
row encode "$encode_runs" "$work/EncodeBench" "$build/bin/Sonarix.dll" "$work/in.raw" 16000 1 2 "$work/ours.ogg" -- \
  oggenc -Q -q 5 -o "$work/peer.ogg" "$work/in.wav"
check_audio_length Sonarix "$work/ours.ogg" "$seconds"
check_audio_length oggenc "$work/peer.ogg" "$seconds"
