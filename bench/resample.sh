#!/usr/bin/env bash
# Speed and accuracy of the resample filter against sox's rate effect, in
# the same run, both sides as whole processes converting the same raw PCM
# file to a raw file (ours a second at a time, as the export does):
#   $RESAMPLE_BENCH_SECONDS (default 600) s of 44.1 kHz stereo music-like PCM
#   to 22.05 kHz and to 16 kHz, our three qualities against the sox
#   qualities nearest them: 0 (linear) ~ rate -q, 1 (small filter) ~ rate -l,
#   2 (large filter) ~ rate -h (sox's default).
# Printed per case: median and best wall seconds of each side, the time
# ratios ours/sox, the real-time factors (audio seconds per wall second) and
# the signal-to-noise ratio of each side on a 997 Hz tone converted the same
# way (dB; the tone fitted block by block, the rest counted as noise).
# The two sides run by turns, $RESAMPLE_BENCH_RUNS times each (default 3).
# Needs a build (script/build), a C++ compiler and sox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
runs=${RESAMPLE_BENCH_RUNS:-3}
seconds=${RESAMPLE_BENCH_SECONDS:-600}
source "$root/bench/alternate.sh"
source "$root/bench/audio_bench.sh"

build_audio_bench ResampleBench

raw=(-t raw -e signed -b 16 -c 2)
synth_music "$work/music.raw" "$seconds"
sox -q -n -r 44100 "${raw[@]}" "$work/tone.raw" synth 20 sine 997 vol 0.5

sox_quality() { case $1 in 0) echo -q ;; 1) echo -l ;; *) echo -h ;; esac; }

echo "$seconds s of 44.1 kHz stereo per run, $runs runs a side; ratio = ours/sox wall time;"
echo "rtf = audio seconds per wall second (median); snr in dB on a 997 Hz tone"
printf "%-12s %10s %10s %10s %10s %9s %9s %9s %9s %7s %7s\n" case ours_med ours_best sox_med sox_best \
  ratio_med ratio_best ours_rtf sox_rtf ours_snr sox_snr
for rate in 22050 16000; do
  for quality in 0 1 2; do
    option=$(sox_quality $quality)
    ours() { "$work/ResampleBench" convert "$work/music.raw" "$work/ours.raw" 44100 "$rate" "$quality"; }
    peer() { sox -D "${raw[@]}" -r 44100 "$work/music.raw" "${raw[@]}" "$work/sox.raw" rate "$option" "$rate"; }
    line=$(alternate "${rate}q$quality" "$runs" ours peer)
    "$work/ResampleBench" convert "$work/tone.raw" "$work/ours-tone.raw" 44100 "$rate" "$quality"
    sox -D "${raw[@]}" -r 44100 "$work/tone.raw" "${raw[@]}" "$work/sox-tone.raw" rate "$option" "$rate"
    ours_snr=$("$work/ResampleBench" snr "$work/ours-tone.raw" "$rate" 997)
    sox_snr=$("$work/ResampleBench" snr "$work/sox-tone.raw" "$rate" 997)
    # The medians are the second and fourth fields of alternate's line.
    awk -v l="$line" -v s="$seconds" -v os="$ours_snr" -v ps="$sox_snr" 'BEGIN {
      split(l, f, " ")
      printf "%s %9.0f %9.0f %7.1f %7.1f\n", l, s / f[2], s / f[4], os, ps }'
  done
done
