#!/bin/sh
# Builds the skin parser fuzz target with clang and runs it for a bounded
# time. Exits 77 (skipped) when clang or its fuzzer runtime is missing.
# Usage: run_fuzz.sh <source root> <work folder> [seconds]
set -u
src="$1"
work="$2"
seconds="${3:-20}"
clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$clang" ]; then
  echo "clang++ not found: skipping the skin parser fuzz run"
  exit 77
fi
mkdir -p "$work/corpus"
# Seeds: the replayed corpus of good and bad skins, plus the fuzz-only seeds.
cp "$src"/tests/skin/corpus/good/* "$src"/tests/skin/corpus/bad/* \
   "$src"/tests/skin/helpers/fuzz/seeds/* "$work/corpus/" 2>/dev/null
if ! "$clang" -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-exceptions -fno-rtti \
    -I"$src" -I"$src/platform/include" \
    "$src/tests/skin/helpers/fuzz/SkinParserFuzz.cpp" "$src/skin/SkinParser.cpp" \
    "$src/skin/SkinScanner.cpp" "$src/skin/SkinNode.cpp" "$src/foundation/PtrArray.cpp" \
    -o "$work/skin_parser_fuzz" 2>"$work/build.log"; then
  if grep -q "libclang_rt.fuzzer\|fsanitize=fuzzer" "$work/build.log"; then
    echo "clang has no fuzzer runtime: skipping"
    exit 77
  fi
  cat "$work/build.log"
  exit 1
fi
cd "$work" || exit 1
exec ./skin_parser_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=1024 \
  -print_final_stats=1 corpus
