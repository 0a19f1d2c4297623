#!/bin/sh
# Builds the schedule file reader's fuzz target with clang and runs it for a
# bounded time. The reader's own sources are instrumented; the platform
# library comes from the build. Exits 77 (skipped) when clang or its fuzzer
# runtime is missing.
# Usage: run_fuzz.sh <source root> <build folder> <work folder> [seconds]
set -u
src="$1"
build="$2"
work="$3"
seconds="${4:-20}"
clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$clang" ]; then
  echo "clang++ not found: skipping the schedule file fuzz run"
  exit 77
fi
mkdir -p "$work/corpus" "$work/device"
cp "$src"/tests/scheduler/helpers/fuzz/seeds/* "$work/corpus/" 2>/dev/null
if ! "$clang" -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-exceptions -fno-rtti \
    -I"$src" -I"$src/platform/include" \
    "$src/tests/scheduler/helpers/fuzz/ScheduleFileFuzz.cpp" \
    "$src/scheduler/ParamItem.cpp" "$src/scheduler/EventActionType.cpp" "$src/scheduler/ScheduledTask.cpp" \
    "$src/scheduler/ScheduleTime.cpp" "$src/scheduler/ScheduleEvent.cpp" "$src/scheduler/ScheduleEventList.cpp" \
    "$src/scheduler/ScheduleParser.cpp" "$src/foundation/PtrArray.cpp" \
    -L"$build/bin" -lvocelplatform -Wl,-rpath,"$build/bin" \
    -o "$work/schedule_file_fuzz" 2>"$work/build.log"; then
  if grep -q "libclang_rt.fuzzer\|fsanitize=fuzzer" "$work/build.log"; then
    echo "clang has no fuzzer runtime: skipping"
    exit 77
  fi
  cat "$work/build.log"
  exit 1
fi
cd "$work" || exit 1
# The reader asks the device clock for "now": a device root of its own.
VOCEL_DEVICE_ROOT="$work/device" exec ./schedule_file_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -rss_limit_mb=1024 -print_final_stats=1 corpus
