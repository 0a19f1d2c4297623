#!/bin/sh
# Builds the schedule file reader's fuzz target with clang and runs it for a
# bounded time: the reader's sources are instrumented, the platform library
# comes from the build. Exits 77 (skipped) when clang or its fuzzer runtime
# is missing.
# Usage: run_fuzz.sh <source root> <build folder> <work folder> [seconds]
set -u
src="$1"
build="$2"
work="$3"
seconds="${4:-20}"
. "$src/tests/support/fuzz.sh"
mkdir -p "$work/corpus" "$work/device"
cp "$src"/tests/scheduler/helpers/fuzz/seeds/* "$work/corpus/" 2>/dev/null
build_fuzzer "schedule file" "$work/schedule_file_fuzz" -I"$src" -I"$src/platform/include" \
  "$src/tests/scheduler/helpers/fuzz/ScheduleFileFuzz.cpp" "$src/scheduler/ParamItem.cpp" \
  "$src/scheduler/EventActionType.cpp" "$src/scheduler/ScheduledTask.cpp" "$src/scheduler/ScheduleTime.cpp" \
  "$src/scheduler/ScheduleEvent.cpp" "$src/scheduler/ScheduleEventList.cpp" "$src/scheduler/ScheduleParser.cpp" \
  "$src/foundation/PtrArray.cpp" -L"$build/bin" -lvocelplatform -Wl,-rpath,"$build/bin"
# The reader asks the device clock for "now": a device root of its own, so
# nothing reaches the user's.
export VOCEL_DEVICE_ROOT="$work/device"
run_fuzzer "$work/schedule_file_fuzz" "$seconds" "$work/corpus" -max_len=4096 -rss_limit_mb=1024
