#!/usr/bin/env bash
# The program with its screen shown (SDL's offscreen driver: the same drawing
# and presenting as in a desktop window, without a desktop) against peers, in
# the same run, side by side by turns ($SCREEN_BENCH_RUNS rounds, default 3):
#   idle     program CPU in % of a core over $SCREEN_BENCH_IDLE_SECONDS s
#            (default 30) with nothing happening, screen shown / no screen
#            (goal: shown <= 0.2 %); wakeups the context switches per
#            second of all its threads meanwhile (goal: 0 when nothing changes)
#   rss      its resident memory then, in MB, shown / no screen (goal: shown
#            <= 30 MB); rss-rec the same at the end of the recording below
#   record   program CPU recording $SCREEN_BENCH_RECORD_SECONDS s (default
#            60) of 16 kHz mono speech-like audio in real time to OGG (Sonarix,
#            level 2), screen shown, against sox synthesising the same length
#            into oggenc -q 5 (goal: 1.5); both recordings must decode
#   rec-start  of that, the program's CPU until its window is up (start-up:
#            libraries, settings, skin, the recorder opening)
#   rec-steady the rest: recording in steady state to its end; both parts
#            against the peer's whole run
# Printed: median and best of each side and the ratios of the medians and of
# the bests. The program's input during idle is $SCREEN_BENCH_IDLE_INPUT
# (default none: no input device, so no level monitor runs; "silence" keeps
# the monitor's capture going). Needs a build (script/build), sox and oggenc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCEL_BUILD_DIR:-$root/build}
runs=${SCREEN_BENCH_RUNS:-3}
idle_seconds=${SCREEN_BENCH_IDLE_SECONDS:-30}
record_seconds=${SCREEN_BENCH_RECORD_SECONDS:-60}
idle_input=${SCREEN_BENCH_IDLE_INPUT:-none}

for file in bin/Vocel.exe tools/vdevice; do
  [ -e "$build/$file" ] || { echo "no $build/$file: run script/build first" >&2; exit 1; }
done
source "$root/bench/check.sh"
for tool in sox soxi oggenc; do
  command -v $tool >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d)
running=""
finish() {
  [ -n "$running" ] && kill "$running" 2>/dev/null && wait "$running" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
export VOCEL_DEVICE_ROOT=$work/device VOCEL_AUDIO_OUT=null VOCEL_CARDS=
"$build/tools/vdevice" stage "$build/bin" >/dev/null
program="$VOCEL_DEVICE_ROOT/fs/Program Files/Vocel/Vocel.exe"
ticks_per_second=$(getconf CLK_TCK)
sox -q -n -r 16000 -c 1 -b 16 -e signed-integer -t wavpcm "$work/in.wav" synth "$record_seconds" pinknoise \
  synth "$record_seconds" sine mix 200-2000 tremolo 0.3 90 vol 0.5

# cpu_ticks <pid>: user and system ticks of the process so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Times any thread of the process was woken: its context switches.
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }
rss_mb() { awk '/VmRSS/ { printf "%.1f\n", $2 / 1024 }' "/proc/$1/status"; }

# start <display> <input> [arguments]: starts the program, waits for its window.
start() {
  local display=$1 input=$2
  shift 2
  if [ "$display" = shown ]; then
    SDL_VIDEODRIVER=offscreen VOCEL_AUDIO_IN=$input VOCEL_AUDIO_CLOCK=1 "$program" "$@" >>"$work/program.log" 2>&1 &
  else
    VOCEL_DISPLAY=none VOCEL_AUDIO_IN=$input VOCEL_AUDIO_CLOCK=1 "$program" "$@" >>"$work/program.log" 2>&1 &
  fi
  running=$!
  for _ in $(seq 1200); do
    [ -S "$VOCEL_DEVICE_ROOT/run/windows/$running.sock" ] && return 0
    sleep 0.05
  done
  echo "Vocel.exe did not start:" >&2
  cat "$work/program.log" >&2
  exit 1
}
stop() {
  "$program" -exit >/dev/null 2>&1 || true
  wait "$running" 2>/dev/null || true
  running=""
}

# idle <display>: prints "cpu% rss".
idle() {
  start "$1" "$idle_input"
  sleep 2  # the start's own work is over
  local before after woken_before woken_after
  before=$(cpu_ticks "$running")
  woken_before=$(wakeups "$running")
  sleep "$idle_seconds"
  after=$(cpu_ticks "$running")
  woken_after=$(wakeups "$running")
  local rss
  rss=$(rss_mb "$running")
  stop  # before the answer: the caller starts the next instance on reading it
  echo "$(awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$idle_seconds" \
    'BEGIN { printf "%.3f", t / hz / s * 100 }') $rss" \
    "$(awk -v w=$((woken_after - woken_before)) -v s="$idle_seconds" 'BEGIN { printf "%.2f", w / s }')"
}

# record: prints "cpu-seconds rss start-up-cpu-seconds" of the program
# recording with its screen shown.
record() {
  rm -f "$VOCEL_DEVICE_ROOT/fs/My Documents/"*.ogg
  start shown "wav:$work/in.wav" -rec -m "$record_seconds" -fmt "OGG encoder" 3 16000 16 1
  local started ticks rss
  started=$(cpu_ticks "$running")
  sleep "$((record_seconds + 2))"
  ticks=$(cpu_ticks "$running")
  rss=$(rss_mb "$running")
  stop
  local made
  made=$(ls "$VOCEL_DEVICE_ROOT/fs/My Documents/"*.ogg 2>/dev/null | head -n 1)
  [ -n "$made" ] || bench_fail "no recording made"
  check_recording program "$made"
  echo "$(awk -v t="$ticks" -v hz="$ticks_per_second" 'BEGIN { printf "%.3f", t / hz }') $rss" \
    "$(awk -v t="$started" -v hz="$ticks_per_second" 'BEGIN { printf "%.3f", t / hz }')"
}

# peer: prints the CPU seconds of sox synthesising the input into oggenc.
peer() {
  local TIMEFORMAT='%U %S'
  { time (sox -q -n -r 16000 -c 1 -b 16 -e signed-integer -t wav - synth "$record_seconds" pinknoise \
      synth "$record_seconds" sine mix 200-2000 tremolo 0.3 90 vol 0.5 | oggenc -Q -q 5 -o "$work/peer.ogg" -) ; } \
    2>&1 | awk 'NF == 2 && $1 ~ /^[0-9.]+$/ { printf "%.3f\n", $1 + $2 }'
  check_recording "sox -> oggenc" "$work/peer.ogg" >&2
}

# check_recording <side> <file>: decodes, holds sound, lasts no longer than
# the input (the program's chain may cut pauses).
check_recording() {
  local length
  length=$(soxi -D "$2" 2>/dev/null) || bench_fail "$1: $2 does not decode"
  awk -v l="$length" -v s="$record_seconds" 'BEGIN { exit !(l > 0 && l <= s + 0.5) }' ||
    bench_fail "$1: $2 lasts $length s of $record_seconds s"
}

declare -a idle_shown idle_none rss_shown rss_none woken_shown woken_none rec_cpu rec_rss rec_start rec_steady peer_cpu
for ((i = 0; i < runs; i++)); do
  read -r cpu rss woken < <(idle shown); idle_shown+=("$cpu"); rss_shown+=("$rss"); woken_shown+=("$woken")
  read -r cpu rss woken < <(idle none); idle_none+=("$cpu"); rss_none+=("$rss"); woken_none+=("$woken")
  read -r cpu rss started < <(record); rec_cpu+=("$cpu"); rec_rss+=("$rss"); rec_start+=("$started")
  rec_steady+=("$(awk -v c="$cpu" -v s="$started" 'BEGIN { printf "%.3f", c - s }')")
  peer_cpu+=("$(peer)")
done

# row <label> <ours...> -- <peer...>
row() {
  local label=$1
  shift
  local ours=() theirs=() side=ours
  for value in "$@"; do
    if [ "$value" = -- ]; then side=theirs; continue; fi
    if [ $side = ours ]; then ours+=("$value"); else theirs+=("$value"); fi
  done
  median_best() { printf "%s\n" "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s %s\n", m, v[1] }'; }
  read -r om ob < <(median_best "${ours[@]}")
  read -r pm pb < <(median_best "${theirs[@]}")
  awk -v l="$label" -v om="$om" -v ob="$ob" -v pm="$pm" -v pb="$pb" 'BEGIN {
    rm = pm > 0 ? om / pm : 0
    rb = pb > 0 ? ob / pb : 0
    printf "%-10s %10.3f %10.3f %10.3f %10.3f %9.2f %9.2f\n", l, om, ob, pm, pb, rm, rb }'
}

echo "$runs rounds; idle $idle_seconds s (input: $idle_input), recording $record_seconds s"
printf "%-10s %10s %10s %10s %10s %9s %9s\n" case ours_med ours_best peer_med peer_best ratio_med ratio_best
row idle "${idle_shown[@]}" -- "${idle_none[@]}"
row wakeups "${woken_shown[@]}" -- "${woken_none[@]}"
row rss "${rss_shown[@]}" -- "${rss_none[@]}"
row rss-rec "${rec_rss[@]}" -- "${rss_none[@]}"
row record "${rec_cpu[@]}" -- "${peer_cpu[@]}"
row rec-start "${rec_start[@]}" -- "${peer_cpu[@]}"
row rec-steady "${rec_steady[@]}" -- "${peer_cpu[@]}"
