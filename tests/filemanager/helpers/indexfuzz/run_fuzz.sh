#!/bin/sh
# Builds the Recycle Bin index reader's fuzz target with clang and runs it
# for a bounded time: the store's sources are instrumented, the platform
# library comes from the build. Exits 77 (skipped) when clang or its fuzzer
# runtime is missing.
# Usage: run_fuzz.sh <source root> <build folder> <work folder> [seconds]
set -u
src="$1"
build="$2"
work="$3"
seconds="${4:-20}"
. "$src/tests/support/fuzz.sh"
# The store works on device files: in the run's own device root.
fuzz_workspace "$src"/tests/filemanager/helpers/indexfuzz/seeds/*
build_platform_fuzzer "recycle index" "$work/recycle_index_fuzz" \
  "$src/tests/filemanager/helpers/indexfuzz/RecycleIndexFuzz.cpp" "$src/filemanager/recycle/RecycleBinStore.cpp" \
  "$src/foundation/GeneralHelpers.cpp" "$src/foundation/StorageCards.cpp"
run_fuzzer "$work/recycle_index_fuzz" "$seconds" "$work/corpus" -max_len=8192 -rss_limit_mb=1024
