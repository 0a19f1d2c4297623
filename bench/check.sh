# Sourced by the bench scripts after setting root and build: the bench
# drivers the build made, and the checks of what both sides of a bench
# produced. A bench whose sides did not do the same work has no figure.

# bench_binary <name>: the path of a bench driver of the build.
bench_binary() {
  local binary=$build/bench/$1
  [ -x "$binary" ] || { echo "no $binary: run script/build first" >&2; exit 1; }
  echo "$binary"
}

# bench_link <name>: the bench driver as $work/<name>.
bench_link() {
  local binary=$build/bench/$1
  [ -x "$binary" ] || { echo "no $binary: run script/build first" >&2; exit 1; }
  ln -sf "$binary" "$work/$1"
}

# bench_fail <text>: stops the bench with a reason.
bench_fail() {
  echo "bench check failed: $*" >&2
  exit 1
}

# check_audio_length <side> <file> <seconds> [<tolerance seconds>]: the file
# decodes and lasts the given time.
check_audio_length() {
  local side=$1 file=$2 seconds=$3 tolerance=${4:-0.2} length
  [ -s "$file" ] || bench_fail "$side made no $file"
  length=$(soxi -D "$file" 2>/dev/null) || bench_fail "$side: $file does not decode"
  awk -v l="$length" -v s="$seconds" -v t="$tolerance" 'BEGIN { d = l - s; exit !(d <= t && -d <= t) }' ||
    bench_fail "$side: $file lasts $length s, not $seconds s"
}

# check_same_tree <side> <ours> <peer>: both folders hold the same files
# with the same contents.
check_same_tree() {
  diff -r -q "$2" "$3" >/dev/null || bench_fail "$1: $2 and $3 differ"
}
