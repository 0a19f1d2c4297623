#!/usr/bin/env bash
# Speed of the built-in filters against sox, in the same run, both sides as
# whole processes streaming the same raw PCM file (ours reads a second at a
# time; sox streams as it always does):
#   record  noise, voice activation, automatic gain and level meter on
#           16 kHz mono speech-like PCM (in 100 ms buffers, as captured),
#           against sox's nearest chain: a compander as noise gate, silence
#           removal of pauses from 3 s, a compander as automatic gain, stats;
#   gate    the noise gate alone, against the first compander;
#   vas     voice activation alone, against silence removal;
#   meter   the level meter alone, against stats;
#   eq      the 10-band equalizer with the "Rock" preset on 44.1 kHz stereo,
#           against ten sox equalizer effects at the same centres (one octave
#           wide) with the same gains.
# The two sides run by turns, $FILTERS_BENCH_RUNS times each (default 5);
# printed are the median and best wall seconds and the time ratios ours/sox.
# Needs a build (script/build) and sox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
runs=${FILTERS_BENCH_RUNS:-5}
seconds=${FILTERS_BENCH_SECONDS:-600}
source "$root/bench/alternate.sh"
source "$root/bench/audio_bench.sh"

bench_link FiltersBench

"$work/FiltersBench" speech "$work/speech.raw" "$seconds"
synth_music "$work/music.raw" "$seconds"

speech_in=(-t raw -r 16000 -e signed -b 16 -c 1 "$work/speech.raw")
music_in=(-t raw -r 44100 -e signed -b 16 -c 2 "$work/music.raw")
gate_effect=(compand 0.002,0.1 -60,-60,-45,-45 0)
vas_effect=(silence -l 1 0.02 0.5% -1 3.0 0.5%)
gain_effect=(compand 0.005,5 -70,-60,-20,-10 -5 -90 0.5)
eq_effects=()
for pair in 31:40 63:25 125:-25 250:-50 500:-20 1000:20 2000:40 4000:50 8000:50 16000:50; do
  centre=${pair%%:*} units=${pair##*:}
  eq_effects+=(equalizer "$centre" 1o "$(awk -v u="$units" 'BEGIN { printf "%.3f", u * 12 / 127 }')")
done

ours_record() { "$work/FiltersBench" record "$work/speech.raw"; }
sox_record() { sox "${speech_in[@]}" -n "${gate_effect[@]}" "${vas_effect[@]}" "${gain_effect[@]}" stats; }
ours_gate() { "$work/FiltersBench" gate "$work/speech.raw"; }
sox_gate() { sox "${speech_in[@]}" -n "${gate_effect[@]}"; }
ours_vas() { "$work/FiltersBench" vas "$work/speech.raw"; }
sox_vas() { sox "${speech_in[@]}" -n "${vas_effect[@]}"; }
ours_meter() { "$work/FiltersBench" meter "$work/speech.raw"; }
sox_meter() { sox "${speech_in[@]}" -n stats; }
ours_eq() { "$work/FiltersBench" eq "$work/music.raw"; }
sox_eq() { sox "${music_in[@]}" -n "${eq_effects[@]}"; }

# Both sides must take the whole input: sox reads it to the end or fails;
# ours prints the bytes its chain let through, all of them where the chain
# drops nothing, some where voice activation cuts the pauses.
check_filtered() {
  local chain=$1 input=$2 out in_bytes
  out=$("$work/FiltersBench" "$chain" "$input") || bench_fail "$chain: ours failed"
  in_bytes=$(stat -c %s "$input")
  case $chain in
    record | vas) [ "$out" -gt 0 ] && [ "$out" -le "$in_bytes" ] ;;
    *) [ "$out" -eq "$in_bytes" ] ;;
  esac || bench_fail "$chain: ours let $out of $in_bytes bytes through"
}

echo "$seconds s of audio per run, $runs runs a side; ratio = ours/sox wall time"
alternate_header
for chain in record gate vas meter eq; do
  check_filtered "$chain" "$([ $chain = eq ] && echo "$work/music.raw" || echo "$work/speech.raw")"
  alternate "$chain" "$runs" "ours_$chain" "sox_$chain"
done
