#!/usr/bin/env bash
# Speed and accuracy of the resample filter against sox's rate effect and
# against libsoxr, in the same run, every side as a whole process converting
# the same raw PCM file to a raw file (ours and libsoxr's a second at a time;
# the export feeds the filter blocks of 32 kB):
#   $RESAMPLE_BENCH_SECONDS (default 600) s of 44.1 kHz stereo music-like PCM
#   to 22.05 kHz and to 16 kHz, our three qualities against the sox
#   qualities nearest them: 0 (linear) ~ rate -q, 1 (small filter) ~ rate -l,
#   2 (large filter) ~ rate -h (sox's default); libsoxr's quick, low and
#   high recipes likewise.
# Printed per case and peer: median and best wall seconds of each side, the
# time ratios ours/peer, the real-time factors (audio seconds per wall second) and
# the signal-to-noise ratio of each side on a 997 Hz tone converted the same
# way (dB; the tone fitted block by block, the rest counted as noise).
# The two sides run by turns, $RESAMPLE_BENCH_RUNS times each (default 3);
# $RESAMPLE_BENCH_QUALITIES picks the qualities (default "0 1 2").
# Both sides' outputs must hold the input's length at the new rate.
# Needs a build (script/build, which builds the libsoxr side too) and sox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
runs=${RESAMPLE_BENCH_RUNS:-3}
seconds=${RESAMPLE_BENCH_SECONDS:-600}
qualities=${RESAMPLE_BENCH_QUALITIES:-0 1 2}
source "$root/bench/alternate.sh"
source "$root/bench/audio_bench.sh"

bench_link ResampleBench

raw=(-t raw -e signed -b 16 -c 2)
synth_music "$work/music.raw" "$seconds"
sox -q -n -r 44100 "${raw[@]}" "$work/tone.raw" synth 20 sine 997 vol 0.5

bench_link SoxrRate

# check_raw_length <side> <file> <rate>: stereo 16-bit PCM of the input's
# length at that rate, give or take the filters' edges (10 ms).
check_raw_length() {
  local frames=$(($(stat -c %s "$2") / 4)) want=$((seconds * $3))
  [ $((frames - want)) -le $(($3 / 100)) ] && [ $((want - frames)) -le $(($3 / 100)) ] ||
    bench_fail "$1 made $frames frames at $3 Hz, not $want"
}

sox_quality() { case $1 in 0) echo -q ;; 1) echo -l ;; *) echo -h ;; esac; }

echo "$seconds s of 44.1 kHz stereo per run, $runs runs a side; ratio = ours/peer wall time;"
echo "rtf = audio seconds per wall second (median); snr in dB on a 997 Hz tone"
printf "%-12s %10s %10s %10s %10s %9s %9s %9s %9s %7s %7s\n" case ours_med ours_best peer_med peer_best \
  ratio_med ratio_best ours_rtf peer_rtf ours_snr peer_snr
for rate in 22050 16000; do
  for quality in $qualities; do
    option=$(sox_quality $quality)
    ours() { "$work/ResampleBench" convert "$1" "$2" 44100 "$rate" "$quality"; }
    sox_rate() { sox -D "${raw[@]}" -r 44100 "$1" "${raw[@]}" "$2" rate "$option" "$rate"; }
    soxr_rate() { "$work/SoxrRate" "$1" "$2" 44100 "$rate" "$quality"; }
    ours "$work/tone.raw" "$work/ours-tone.raw"
    ours_snr=$("$work/ResampleBench" snr "$work/ours-tone.raw" "$rate" 997)
    for tool in sox soxr; do
      "${tool}_rate" "$work/tone.raw" "$work/peer-tone.raw"
      peer_snr=$("$work/ResampleBench" snr "$work/peer-tone.raw" "$rate" 997)
      ours_music() { ours "$work/music.raw" "$work/ours.raw"; }
      peer_music() { "${tool}_rate" "$work/music.raw" "$work/peer.raw"; }
      line=$(alternate "${rate}q$quality-$tool" "$runs" ours_music peer_music)
      check_raw_length ours "$work/ours.raw" "$rate"
      check_raw_length "$tool" "$work/peer.raw" "$rate"
      # The medians are the second and fourth fields of alternate's line.
      awk -v l="$line" -v s="$seconds" -v os="$ours_snr" -v ps="$peer_snr" 'BEGIN {
        split(l, f, " ")
        printf "%s %9.0f %9.0f %7.1f %7.1f\n", l, s / f[2], s / f[4], os, ps }'
    done
  done
done
