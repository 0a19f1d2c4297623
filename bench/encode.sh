#!/usr/bin/env bash
# Encoding speed of Sonarix.dll against oggenc, in the same run: 60 s (or
# $ENCODE_BENCH_SECONDS) of
# 44.1 kHz stereo PCM at quality levels 4 and 1 (oggenc -q 10 and -q 2, the
# same Vorbis qualities), both sides as whole processes run by turns
# ($ENCODE_BENCH_RUNS times each, default 5). Prints the median and best wall
# seconds and the time ratios Sonarix/oggenc (target <= 1.05).
# Both outputs must decode to the length of the input.
# Needs a build (script/build), sox and oggenc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
plugin=$build/bin/Sonarix.dll
runs=${ENCODE_BENCH_RUNS:-5}
seconds=${ENCODE_BENCH_SECONDS:-60}
source "$root/bench/alternate.sh"
source "$root/bench/check.sh"

[ -f "$plugin" ] || { echo "no $plugin: run script/build first" >&2; exit 1; }
for tool in sox soxi oggenc; do
  command -v $tool >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

encode_bench=$(bench_binary EncodeBench)

# Music-like input: a chord over pink noise, slowly swelling.
sox -q -n -r 44100 -c 2 -b 16 "$work/in.wav" synth "$seconds" pinknoise synth "$seconds" sine mix 220 \
  synth "$seconds" sine mix 330 synth "$seconds" sine mix 440 tremolo 0.2 40 vol 0.4
sox -q "$work/in.wav" -t raw "$work/in.raw"

level=4 quality=10
sonarix() { "$encode_bench" "$plugin" "$work/in.raw" 44100 2 "$level" "$work/ours.ogg"; }
oggenc_run() { oggenc -Q -q "$quality" -o "$work/peer.ogg" "$work/in.wav"; }

echo "ratio = Sonarix/oggenc wall time"
alternate_header
for pair in "4 10" "1 2"; do
  read -r level quality <<<"$pair"
  alternate "level$level" "$runs" sonarix oggenc_run
  check_audio_length Sonarix "$work/ours.ogg" "$seconds"
  check_audio_length oggenc "$work/peer.ogg" "$seconds"
done
