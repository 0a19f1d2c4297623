# Sourced by the bench scripts: times two commands run by turns, so that a
# machine whose load changes during the bench slows both sides alike.
#
#   alternate <label> <runs> <ours> <peer>
#
# <ours> and <peer> are names of shell functions (or commands) run without
# arguments, their output discarded; each is timed as a whole process.
# Prints one line: the label, the median and best wall seconds of each side,
# and the time ratios ours/peer of the medians and of the bests (below 1:
# ours is faster).
#
# BENCH_CPU=N runs both sides on processor N, so that neither gains from
# running its threads or its processes side by side and the figures compare
# the work each side does. Unset (or "none"), the two sides run where the
# scheduler puts them: on a shared machine one fixed processor is often the
# busiest one, and its load would decide the figures.

if [ -n "${BENCH_CPU:-}" ] && [ "$BENCH_CPU" != none ]; then
  command -v taskset >/dev/null || { echo "BENCH_CPU needs taskset" >&2; exit 1; }
  taskset -cp "$BENCH_CPU" $$ >/dev/null
fi

# Wall seconds of one run of a command.
bench_seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

# The median and the smallest of the numbers on standard input.
bench_median_best() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.6f %.6f\n", m, v[1] }'
}

alternate_header() {
  printf "%-12s %10s %10s %10s %10s %9s %9s\n" case ours_med ours_best peer_med peer_best ratio_med ratio_best
}

alternate() {
  local label=$1 runs=$2 ours=$3 peer=$4 i ours_times="" peer_times="" t
  for ((i = 0; i < runs; i++)); do
    t=$(bench_seconds "$ours") || return 1
    ours_times+="$t"$'\n'
    t=$(bench_seconds "$peer") || return 1
    peer_times+="$t"$'\n'
  done
  read -r ours_median ours_best < <(printf "%s" "$ours_times" | bench_median_best)
  read -r peer_median peer_best < <(printf "%s" "$peer_times" | bench_median_best)
  awk -v l="$label" -v om="$ours_median" -v ob="$ours_best" -v pm="$peer_median" -v pb="$peer_best" \
    'BEGIN { printf "%-12s %10.3f %10.3f %10.3f %10.3f %9.2f %9.2f\n", l, om, ob, pm, pb, om / pm, ob / pb }'
}
