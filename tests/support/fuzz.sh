# Shared by the fuzz runs (sourced): builds a libFuzzer target with clang and
# runs it for a bounded time. A missing clang or fuzzer runtime ends the
# calling script with 77, which CTest counts as skipped.

# build_fuzzer <what> <output> <clang arguments: sources and flags...>
build_fuzzer() {
  what="$1"
  output="$2"
  shift 2
  clang=$(command -v clang++ || command -v clang++-14 || true)
  if [ -z "$clang" ]; then
    echo "clang++ not found: skipping the $what fuzz run"
    exit 77
  fi
  if ! "$clang" -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-exceptions -fno-rtti \
      "$@" -o "$output" 2>"$output.log"; then
    if grep -q "libclang_rt.fuzzer\|fsanitize=fuzzer" "$output.log"; then
      echo "clang has no fuzzer runtime: skipping"
      exit 77
    fi
    cat "$output.log"
    exit 1
  fi
}

# run_fuzzer <target> <seconds> <corpus folder> <extra libFuzzer options...>
run_fuzzer() {
  target="$1"
  seconds="$2"
  corpus="$3"
  shift 3
  cd "$(dirname "$target")" || exit 1
  exec "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 "$@" "$corpus"
}
