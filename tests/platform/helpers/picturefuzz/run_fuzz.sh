#!/bin/sh
# Builds the picture decoder fuzz target with clang and runs it for a bounded
# time, seeded with the decoder tests' pictures. The host's codec libraries
# are opened at run time as in the layer. Exits 77 (skipped) without clang.
# Usage: run_fuzz.sh <source root> <work folder> [seconds]
set -u
src="$1"
work="$2"
seconds="${3:-20}"
. "$src/tests/support/fuzz.sh"
pictures="$src/tests/platform/image/pictures"
fuzz_workspace "$pictures"/*.png "$pictures"/*.gif "$pictures"/*.jpg "$pictures"/*.bmp
layer="$src/platform/src"
build_fuzzer picture "$work/picture_fuzz" -I"$layer" -I/usr/include/libpng16 \
  "$src/tests/platform/helpers/picturefuzz/PictureFuzz.cpp" "$layer/image/PictureDecoder.cpp" \
  "$layer/image/RgbImage.cpp" "$layer/image/BmpReader.cpp" "$layer/image/PngReader.cpp" \
  "$layer/image/JpegReader.cpp" "$layer/image/GifReader.cpp" "$layer/hostlib/HostLibrary.cpp" \
  "$layer/hostlib/Png.cpp" "$layer/hostlib/Jpeg.cpp" "$layer/hostlib/Gif.cpp" -ldl
# Room for the largest pictures the caps let through.
run_fuzzer "$work/picture_fuzz" "$seconds" "$work/corpus" -max_len=4096 -rss_limit_mb=2048
