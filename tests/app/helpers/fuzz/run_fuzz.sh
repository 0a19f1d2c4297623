#!/bin/sh
# Builds the bookmark file reader's fuzz target with clang and runs it for a
# bounded time: the reader and the model are instrumented, the platform
# library comes from the build. Exits 77 (skipped) when clang or its fuzzer
# runtime is missing.
# Usage: run_fuzz.sh <source root> <build folder> <work folder> [seconds]
set -u
src="$1"
build="$2"
work="$3"
seconds="${4:-20}"
. "$src/tests/support/fuzz.sh"
fuzz_workspace "$src"/tests/app/helpers/fuzz/seeds/*
build_platform_fuzzer "bookmark file" "$work/bookmark_file_fuzz" \
  "$src/tests/app/helpers/fuzz/BookmarkFileFuzz.cpp" "$src/app/bookmarks/BookmarkReader.cpp" \
  "$src/app/bookmarks/BookmarkCollection.cpp" "$src/app/bookmarks/RecordingBookmarks.cpp" "$src/app/bookmarks/Bookmark.cpp" \
  "$src/foundation/PtrArray.cpp"
run_fuzzer "$work/bookmark_file_fuzz" "$seconds" "$work/corpus" -max_len=8192 -rss_limit_mb=1024
