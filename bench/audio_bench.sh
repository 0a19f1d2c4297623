# Sourced by the bench scripts of the audio library, after setting root and
# build: checks the build and the tools, makes the work folder $work (gone
# at exit) and builds the bench driver.

for lib in libvocel_audio.a libvocel_foundation.a; do
  [ -f "$build/$lib" ] || { echo "no $build/$lib: run script/build first" >&2; exit 1; }
done
for tool in sox c++; do
  command -v $tool >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# build_audio_bench <name>: bench/<name>.cpp linked with the audio library,
# as $work/<name>.
build_audio_bench() {
  c++ -O2 -std=c++17 -fno-exceptions -fno-rtti -I"$root" -I"$root/platform/include" \
    "$root/bench/$1.cpp" "$build/libvocel_audio.a" "$build/libvocel_foundation.a" \
    -L"$build/bin" -lvocelplatform \
    -Wl,-rpath,"$build/bin" -o "$work/$1"
}

# synth_music <file> <seconds>: 44.1 kHz stereo raw 16-bit PCM, music-like
# (pink noise under three tones, with a slow tremolo).
synth_music() {
  sox -q -n -r 44100 -c 2 -b 16 -e signed -t raw "$1" synth "$2" pinknoise \
    synth "$2" sine mix 220 synth "$2" sine mix 330 synth "$2" sine mix 440 tremolo 0.2 40 vol 0.4
}
