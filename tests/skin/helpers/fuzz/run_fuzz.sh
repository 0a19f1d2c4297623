#!/bin/sh
# Builds the skin parser fuzz target with clang and runs it for a bounded
# time. Exits 77 (skipped) when clang or its fuzzer runtime is missing.
# Usage: run_fuzz.sh <source root> <work folder> [seconds]
set -u
src="$1"
work="$2"
seconds="${3:-20}"
. "$src/tests/support/fuzz.sh"
mkdir -p "$work/corpus"
# Seeds: the replayed corpus of good and bad skins, plus the fuzz-only seeds.
cp "$src"/tests/skin/corpus/good/* "$src"/tests/skin/corpus/bad/* \
   "$src"/tests/skin/helpers/fuzz/seeds/* "$work/corpus/" 2>/dev/null
build_fuzzer "skin parser" "$work/skin_parser_fuzz" -I"$src" -I"$src/platform/include" \
  "$src/tests/skin/helpers/fuzz/SkinParserFuzz.cpp" "$src/skin/SkinParser.cpp" \
  "$src/skin/SkinScanner.cpp" "$src/skin/SkinNode.cpp" "$src/foundation/PtrArray.cpp"
run_fuzzer "$work/skin_parser_fuzz" "$seconds" "$work/corpus" -max_len=4096 -rss_limit_mb=1024
