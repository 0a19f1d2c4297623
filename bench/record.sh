#!/usr/bin/env bash
# Recording speed against a peer pipeline, in the same run: N s of 16 kHz
# mono speech-like audio recorded to OGG (Sonarix, level 2) through the audio
# engine with the chain it builds for a recording (noise, voice activation,
# automatic gain, level meter), against sox running its nearest chain (a
# compander as noise gate, silence removal of pauses from 3 s, a compander as
# automatic gain, stats) into oggenc -q 5 (the same Vorbis quality). Both
# sides are timed as whole processes, run by turns ($RECORD_BENCH_RUNS times
# each, default 5); printed are the median and best wall seconds and the time
# ratios recorder/peer.
#
# The recorder's input is the WAV file on the file input back end with no
# clock limit: the input moves as fast as the recorder hands its capture
# buffers back to it (ten in flight), so it is paced by the recorder and the
# whole file is recorded exactly once.
# Both recordings must decode, each no longer than the input and neither
# empty (both chains cut pauses).
# Needs a build (script/build), sox and oggenc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
seconds=${RECORD_BENCH_SECONDS:-120}
runs=${RECORD_BENCH_RUNS:-5}
source "$root/bench/alternate.sh"
source "$root/bench/check.sh"

[ -f "$build/bin/Sonarix.dll" ] || { echo "no $build/bin/Sonarix.dll: run script/build first" >&2; exit 1; }
for tool in sox soxi oggenc; do
  command -v $tool >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bench_link RecordBench

# Speech-like input: a swept tone over pink noise, with a pause every few seconds.
sox -q -n -r 16000 -c 1 -b 16 -e signed-integer -t wavpcm "$work/in.wav" synth "$seconds" pinknoise \
  synth "$seconds" sine mix 200-2000 tremolo 0.3 90 vol 0.5
pcm_bytes=$((seconds * 32000))
mkdir -p "$work/device/fs/Program Files/Vocel"
cp "$build/bin/Sonarix.dll" "$work/device/fs/Program Files/Vocel/"

recorder() {
  VOCEL_AUDIO_IN="wav:$work/in.wav" VOCEL_AUDIO_CLOCK=0 "$work/RecordBench" "$work/device" "$pcm_bytes"
}
peer() {
  sox -q "$work/in.wav" -t wav - compand 0.002,0.1 -60,-60,-45,-45 0 silence -l 1 0.02 0.5% -1 3.0 0.5% \
    compand 0.005,5 -70,-60,-20,-10 -5 -90 0.5 stats 2>/dev/null | oggenc -Q -q 5 -o "$work/peer.ogg" -
}

echo "$seconds s of audio per run; ratio = recorder/peer wall time"
alternate_header
alternate record "$runs" recorder peer

# check_recording <side> <file>: decodes, holds sound, lasts no longer than the input.
check_recording() {
  local length
  [ -s "$2" ] || bench_fail "$1 made no $2"
  length=$(soxi -D "$2" 2>/dev/null) || bench_fail "$1: $2 does not decode"
  awk -v l="$length" -v s="$seconds" 'BEGIN { exit !(l > 0 && l <= s + 0.2) }' ||
    bench_fail "$1: $2 lasts $length s of $seconds s"
}
check_recording recorder "$work/device/fs/My Documents/bench.ogg"
check_recording peer "$work/peer.ogg"
