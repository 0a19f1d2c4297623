#!/usr/bin/env bash
# Speed of the built-in filters against sox, in the same run:
#  (a) the recording chain (noise, voice activation, automatic gain, level
#      meter) on 10 minutes of 16 kHz mono speech-like PCM, against sox's
#      nearest chain: a compander as noise gate, silence removal of pauses
#      from 3 s on, a compander as automatic gain, and stats as the meter;
#  (b) the 10-band equalizer on 10 minutes of 44.1 kHz stereo, against ten
#      sox equalizer effects at the same centres (one octave wide) with the
#      same gains (the "Rock" preset).
# Prints real-time factors (audio seconds per second of wall time, best of
# $FILTERS_BENCH_RUNS) and the ratio ours/sox. Targets: (a) at least 500x
# real time on one core; (b) faster than sox.
# Needs a build (script/build), a C++ compiler and sox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
runs=${FILTERS_BENCH_RUNS:-3}
seconds=600

[ -f "$build/libvocel_audio.a" ] || { echo "no $build/libvocel_audio.a: run script/build first" >&2; exit 1; }
for tool in sox c++; do
  command -v $tool >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

c++ -O2 -std=c++17 -fno-exceptions -fno-rtti -I"$root" -I"$root/platform/include" \
  "$root/bench/FiltersBench.cpp" "$build/libvocel_audio.a" -L"$build/bin" -lvocelplatform \
  -Wl,-rpath,"$build/bin" -o "$work/FiltersBench"

"$work/FiltersBench" speech "$work/speech.raw" $seconds
sox -q -n -r 44100 -c 2 -b 16 -e signed -t raw "$work/music.raw" synth $seconds pinknoise \
  synth $seconds sine mix 220 synth $seconds sine mix 330 synth $seconds sine mix 440 tremolo 0.2 40 vol 0.4

speech_in=(-t raw -r 16000 -e signed -b 16 -c 1 "$work/speech.raw")
music_in=(-t raw -r 44100 -e signed -b 16 -c 2 "$work/music.raw")
record_effects=(compand 0.002,0.1 -60,-60,-45,-45 0 silence -l 1 0.02 0.5% -1 3.0 0.5%
  compand 0.005,5 -70,-60,-20,-10 -5 -90 0.5 stats)
eq_effects=()
for pair in 31:40 63:25 125:-25 250:-50 500:-20 1000:20 2000:40 4000:50 8000:50 16000:50; do
  centre=${pair%%:*} units=${pair##*:}
  eq_effects+=(equalizer "$centre" 1o "$(awk -v u="$units" 'BEGIN { printf "%.3f", u * 12 / 127 }')")
done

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

report() {
  awk -v name="$1" -v s=$seconds -v o="$2" -v p="$3" \
    'BEGIN { printf "%-16s %10.1fx %10.1fx %8.2f\n", name, s / o, s / p, p / o }'
}

printf "%-16s %11s %11s %8s\n" chain ours_rt sox_rt ours/sox
report record "$(best_time taskset -c 0 "$work/FiltersBench" record "$work/speech.raw")" \
  "$(best_time taskset -c 0 sox "${speech_in[@]}" -n "${record_effects[@]}")"
report equalizer "$(best_time taskset -c 0 "$work/FiltersBench" eq "$work/music.raw")" \
  "$(best_time taskset -c 0 sox "${music_in[@]}" -n "${eq_effects[@]}")"
