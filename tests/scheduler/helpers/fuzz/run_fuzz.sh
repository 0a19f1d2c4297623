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
# The reader asks the device clock for "now": in the run's own device root.
fuzz_workspace "$src"/tests/scheduler/helpers/fuzz/seeds/*
build_platform_fuzzer "schedule file" "$work/schedule_file_fuzz" \
  "$src/tests/scheduler/helpers/fuzz/ScheduleFileFuzz.cpp" "$src/scheduler/ParamItem.cpp" \
  "$src/scheduler/EventActionType.cpp" "$src/scheduler/ScheduledTask.cpp" "$src/scheduler/ScheduleTime.cpp" \
  "$src/scheduler/ScheduleEvent.cpp" "$src/scheduler/ScheduleEventList.cpp" "$src/scheduler/ScheduleParser.cpp" \
  "$src/foundation/PtrArray.cpp"
run_fuzzer "$work/schedule_file_fuzz" "$seconds" "$work/corpus" -max_len=4096 -rss_limit_mb=1024
