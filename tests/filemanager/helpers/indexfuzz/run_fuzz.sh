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
mkdir -p "$work/corpus" "$work/device"
cp "$src"/tests/filemanager/helpers/indexfuzz/seeds/* "$work/corpus/" 2>/dev/null
build_fuzzer "recycle index" "$work/recycle_index_fuzz" -I"$src" -I"$src/platform/include" \
  "$src/tests/filemanager/helpers/indexfuzz/RecycleIndexFuzz.cpp" "$src/filemanager/RecycleBinStore.cpp" \
  "$src/foundation/GeneralHelpers.cpp" "$src/foundation/StorageCards.cpp" -L"$build/bin" -lvocelplatform -Wl,-rpath,"$build/bin"
# The store works on device files: a device root of its own.
export VOCEL_DEVICE_ROOT="$work/device"
run_fuzzer "$work/recycle_index_fuzz" "$seconds" "$work/corpus" -max_len=8192 -rss_limit_mb=1024
