#!/bin/sh
# Builds a fuzz target with clang (libFuzzer, ASan, UBSan, no exceptions, no
# RTTI) and runs it for a bounded time on a corpus seeded from the given
# folders. Exits 77 (skipped) when clang or its fuzzer runtime is missing.
# The target gets a device root of its own, so nothing reaches the user's.
# Usage: run_fuzz.sh <name> <work folder> <seconds> <seed folder>... -- <clang arguments>
set -u
name="$1"
work="$2"
seconds="$3"
shift 3
mkdir -p "$work/corpus" "$work/device"
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  cp "$1"/* "$work/corpus/" 2>/dev/null
  shift
done
[ $# -gt 0 ] && shift
clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$clang" ]; then
  echo "clang++ not found: skipping the $name run"
  exit 77
fi
if ! "$clang" -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-exceptions -fno-rtti "$@" \
    -o "$work/$name" 2>"$work/build.log"; then
  if grep -q "libclang_rt.fuzzer\|fsanitize=fuzzer" "$work/build.log"; then
    echo "clang has no fuzzer runtime: skipping"
    exit 77
  fi
  cat "$work/build.log"
  exit 1
fi
cd "$work" || exit 1
VOCEL_DEVICE_ROOT="$work/device" exec "./$name" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -rss_limit_mb=1024 -print_final_stats=1 corpus
