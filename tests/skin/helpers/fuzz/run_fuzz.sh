#!/bin/sh
# Builds the skin fuzz target with clang and runs it for a bounded time: the
# skin engine and the foundation are instrumented, the platform library
# comes from the build. Seeded with the replayed corpus (good and bad
# skins), the seeds beside this script and the nine default skins, whose
# pictures are reached from a device of the run's own. Exits 77 (skipped)
# when clang or its fuzzer runtime is missing.
# Usage: run_fuzz.sh <source root> <build folder> <work folder> [seconds]
set -u
src="$1"
build="$2"
work="$3"
seconds="${4:-20}"
. "$src/tests/support/fuzz.sh"
fuzz_workspace "$src"/tests/skin/corpus/good/* "$src"/tests/skin/corpus/bad/* \
  "$src"/tests/skin/helpers/fuzz/seeds/*
# The inputs are written to \Skins\fuzz.ts: the default skins' pictures are
# one folder down from there.
skins="$work/device/fs/Skins"
mkdir -p "$skins"
for folder in "$src"/resources/skins/default*; do
  name=$(basename "$folder")
  cp -r "$folder" "$skins/"
  sed "s#\(file\|alpha\)=\"#\1=\"$name/#g" "$folder/default.ts" > "$work/corpus/$name.ts"
done
build_platform_fuzzer "skin" "$work/skin_fuzz" \
  "$src/tests/skin/helpers/fuzz/SkinFuzz.cpp" "$src"/skin/*.cpp "$src"/foundation/*.cpp
# Every default skin fits; no window on the desktop.
export VOCEL_SCREEN=800x800 VOCEL_DISPLAY=none
run_fuzzer "$work/skin_fuzz" "$seconds" "$work/corpus" -max_len=4096 -rss_limit_mb=2048
