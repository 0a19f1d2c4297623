#!/usr/bin/env bash
# Wall time of the whole CI (.ci/run) on a fresh clone of this checkout's
# HEAD, on two processors (taskset -c $CI_BENCH_CPUS, default 0,1), the way
# a CI machine with two cores runs it. Its peer is the goal itself: printed
# are the minutes and their ratio to the goal, 30 minutes where this machine
# built before (ccache warm: the default) and 45 minutes cold
# (CI_BENCH_COLD=1 gives the clone a ccache of its own, empty).
#   CI_BENCH_RUNS   runs (default 1: a run takes most of an hour)
# Prints median and best minutes and the ratios to the goal. Takes the
# machine's two processors for the whole run: run it on a quiet machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cpus=${CI_BENCH_CPUS:-0,1}
runs=${CI_BENCH_RUNS:-1}
cold=${CI_BENCH_COLD:-0}
goal=$([ "$cold" = 1 ] && echo 45 || echo 30)
command -v taskset >/dev/null || { echo "missing taskset" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

times=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/clone"
  git clone -q --no-hardlinks "$root" "$work/clone"
  # script/build hashes paths relative to the checkout, so the fresh clone
  # shares the machine's cache unless a cold run asks for an empty one.
  if [ "$cold" = 1 ]; then
    export CCACHE_DIR=$work/ccache
    rm -rf "$CCACHE_DIR"
  fi
  start=$(date +%s.%N)
  (cd "$work/clone" && VOCEL_JOBS=2 taskset -c "$cpus" .ci/run >"$work/ci.log" 2>&1) || {
    echo "the CI failed; its log's end:" >&2
    tail -40 "$work/ci.log" >&2
    exit 1
  }
  end=$(date +%s.%N)
  times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", (b - a) / 60 }')")
done

printf "%s\n" "${times[@]}" | sort -g | awk -v g="$goal" -v c="$cpus" '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "%-8s %10s %10s %10s %9s %9s\n", "case", "min_med", "min_best", "goal_min", "ratio_med", "ratio_best"
  printf "%-8s %10.2f %10.2f %10d %9.2f %9.2f\n", "ci(" c ")", m, v[1], g, m / g, v[1] / g }'
