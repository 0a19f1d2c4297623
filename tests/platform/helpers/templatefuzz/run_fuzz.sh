#!/bin/sh
# Builds the template reader fuzz target with clang and runs it for a
# bounded time, seeded with the templates of the user-interface tests.
# Exits 77 (skipped) without clang.
# Usage: run_fuzz.sh <source root> <work folder> [seconds]
set -u
src="$1"
work="$2"
seconds="${3:-15}"
. "$src/tests/support/fuzz.sh"
fuzz_workspace "$src"/tests/platform/helpers/templatefuzz/seeds/*
layer="$src/platform/src"
build_fuzzer "template" "$work/template_fuzz" -I"$layer" -I"$src/platform/include" \
  "$src/tests/platform/helpers/templatefuzz/TemplateFuzz.cpp" "$layer/resource/DialogTemplate.cpp" \
  "$layer/resource/MenuTemplate.cpp"
run_fuzzer "$work/template_fuzz" "$seconds" "$work/corpus" -max_len=4096 -rss_limit_mb=1024
