# Shared by the fuzz runs (sourced): builds a libFuzzer target with clang and
# runs it for a bounded time. A missing clang or fuzzer runtime ends the
# calling script with 77, which CTest counts as skipped. The calling script
# sets src (source root), work (its work folder) and, to link the platform
# library, build (build folder).

# fuzz_workspace <seed files...>: $work/corpus holding the seeds, and a device
# root of the run's own, $work/device, so that nothing reaches the user's.
fuzz_workspace() {
  mkdir -p "$work/corpus" "$work/device"
  cp "$@" "$work/corpus/" 2>/dev/null
  export VOCEL_DEVICE_ROOT="$work/device"
}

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

# build_platform_fuzzer <what> <output> <sources...>: build_fuzzer with the
# source tree's headers and the platform library of the build.
build_platform_fuzzer() {
  what="$1"
  output="$2"
  shift 2
  build_fuzzer "$what" "$output" -I"$src" -I"$src/platform/include" "$@" \
    -L"$build/bin" -lvocelplatform -Wl,-rpath,"$build/bin"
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
