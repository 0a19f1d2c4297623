#!/bin/sh
# Builds the command line's fuzz target with clang and runs it for a bounded
# time: the tokenizer and the interpreter are instrumented, the platform
# library comes from the build. Exits 77 (skipped) when clang or its fuzzer
# runtime is missing.
# Usage: run_fuzz.sh <source root> <build folder> <work folder> [seconds]
set -u
src="$1"
build="$2"
work="$3"
seconds="${4:-10}"
. "$src/tests/support/fuzz.sh"
fuzz_workspace "$src"/tests/app/helpers/commandfuzz/seeds/*
build_platform_fuzzer "command line" "$work/command_line_fuzz" \
  "$src/tests/app/helpers/commandfuzz/CommandLineFuzz.cpp" "$src/app/transport/CommandLine.cpp" \
  "$src/app/transport/CommandTokenizer.cpp" "$src/scheduler/ScheduledTask.cpp"
run_fuzzer "$work/command_line_fuzz" "$seconds" "$work/corpus" -max_len=1200 -rss_limit_mb=1024
