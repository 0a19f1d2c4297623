# Shared by the fuzz runs (sourced): builds a libFuzzer target with clang and
# runs it for a bounded time. A missing clang or fuzzer runtime ends the
# calling script with 77, which CTest counts as skipped. The calling script
# sets src (source root), work (its work folder) and, to link the platform
# library, build (build folder).

# fuzz_workspace <seed files...>: $work/corpus holding the seeds, and a device
# root of the run's own, $work/device, so that nothing reaches the user's.
# Both start empty: the fuzzer adds what it finds to the corpus, which would
# otherwise grow with every run, and so would the replay of it before the
# timed part begins.
fuzz_workspace() {
  rm -rf "${work:?}/corpus" "$work/device"
  mkdir -p "$work/corpus" "$work/device"
  cp "$@" "$work/corpus/" 2>/dev/null
  export VOCEL_DEVICE_ROOT="$work/device"
  # A message box takes its default button at once: nobody answers a fuzz run.
  export VOCEL_MESSAGEBOX=default
}

# build_fuzzer <what> <output> <clang arguments: sources and flags...>
# Each source compiles on its own, several at once and through ccache when
# there is one, so that a loaded machine or an unchanged source costs little.
build_fuzzer() {
  what="$1"
  output="$2"
  shift 2
  clang=$(command -v clang++ || command -v clang++-14 || true)
  if [ -z "$clang" ]; then
    echo "clang++ not found: skipping the $what fuzz run"
    exit 77
  fi
  objects="$output.objects"
  rm -rf "$objects"
  mkdir -p "$objects"
  # The sources go to a list; the flags stay in "$@".
  remaining=$#
  while [ "$remaining" -gt 0 ]; do
    argument="$1"
    shift
    remaining=$((remaining - 1))
    case "$argument" in
      *.c | *.cpp) printf '%s\0' "$argument" >>"$objects/sources" ;;
      *) set -- "$@" "$argument" ;;
    esac
  done
  set -- -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-exceptions -fno-rtti \
    -Wno-unused-command-line-argument "$@"
  launcher=$(command -v ccache || true)
  # Each compile gets the flags, then one source (the last argument).
  if ! xargs -0 -n 1 -P "$(nproc)" sh -c 'objects="$1"; shift
      for source; do :; done
      exec "$@" -c -o "$objects/$(printf %s "$source" | tr / _).o"' compile "$objects" $launcher "$clang" "$@" \
      <"$objects/sources" 2>"$output.log" ||
    ! "$clang" "$objects"/*.o "$@" -o "$output" 2>>"$output.log"; then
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
# What earlier runs found is kept beside the target. It is first merged with
# the seeds into the inputs that add coverage, and the run starts from those
# alone: the replay before the timed part stays short however many runs came
# before, and no coverage reached earlier is lost.
run_fuzzer() {
  target="$1"
  seconds="$2"
  corpus="$3"
  shift 3
  cd "$(dirname "$target")" || exit 1
  found="$target.found"
  merged="$target.merged"
  rm -rf "$merged"
  mkdir -p "$found" "$merged"
  if "$target" -merge=1 -timeout=10 "$@" "$merged" "$corpus" "$found" >"$merged.log" 2>&1; then
    rm -rf "$found"
    mv "$merged" "$found"
    set -- "$@" "$found"
  else
    rm -rf "$found" "$merged"
    mkdir -p "$found"
    set -- "$@" "$found" "$corpus"
  fi
  exec "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 "$@"
}
