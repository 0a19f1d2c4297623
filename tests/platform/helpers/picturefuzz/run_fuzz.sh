#!/bin/sh
# Builds the picture decoder fuzz target with clang and runs it for a bounded
# time, seeded with the decoder tests' pictures. The host's codec libraries
# are opened at run time as in the layer. Exits 77 (skipped) when clang or its
# fuzzer runtime is missing.
# Usage: run_fuzz.sh <source root> <work folder> [seconds]
set -u
src="$1"
work="$2"
seconds="${3:-20}"
clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$clang" ]; then
  echo "clang++ not found: skipping the picture fuzz run"
  exit 77
fi
mkdir -p "$work/corpus"
cp "$src"/tests/platform/image/pictures/*.png "$src"/tests/platform/image/pictures/*.gif \
   "$src"/tests/platform/image/pictures/*.jpg "$src"/tests/platform/image/pictures/*.bmp "$work/corpus/"
layer="$src/platform/src"
if ! "$clang" -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-exceptions -fno-rtti \
    -I"$layer" -I/usr/include/libpng16 \
    "$src/tests/platform/helpers/picturefuzz/PictureFuzz.cpp" "$layer/image/PictureDecoder.cpp" \
    "$layer/image/RgbImage.cpp" "$layer/image/BmpReader.cpp" "$layer/image/PngReader.cpp" \
    "$layer/image/JpegReader.cpp" "$layer/image/GifReader.cpp" "$layer/hostlib/HostLibrary.cpp" \
    "$layer/hostlib/Png.cpp" "$layer/hostlib/Jpeg.cpp" "$layer/hostlib/Gif.cpp" -ldl \
    -o "$work/picture_fuzz" 2>"$work/build.log"; then
  if grep -q "libclang_rt.fuzzer\|fsanitize=fuzzer" "$work/build.log"; then
    echo "clang has no fuzzer runtime: skipping"
    exit 77
  fi
  cat "$work/build.log"
  exit 1
fi
cd "$work" || exit 1
exec ./picture_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 corpus
