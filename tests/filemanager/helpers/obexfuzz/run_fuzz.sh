#!/bin/sh
# Builds the OBEX reply reader's fuzz target with clang and runs it for a
# bounded time. The reader calls nothing of the platform: no library is
# linked. Exits 77 (skipped) when clang or its fuzzer runtime is missing.
# Usage: run_fuzz.sh <source root> <work folder> [seconds]
set -u
src="$1"
work="$2"
seconds="${3:-15}"
. "$src/tests/support/fuzz.sh"
fuzz_workspace "$src"/tests/filemanager/helpers/obexfuzz/seeds/*
build_fuzzer "OBEX reply" "$work/obex_reply_fuzz" -I"$src" -I"$src/platform/include" \
  "$src/tests/filemanager/helpers/obexfuzz/ObexReplyFuzz.cpp" "$src/filemanager/sending/ObexReplyReader.cpp"
run_fuzzer "$work/obex_reply_fuzz" "$seconds" "$work/corpus" -max_len=512
