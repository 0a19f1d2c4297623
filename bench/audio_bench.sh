# Sourced by the bench scripts of the audio library, after setting root and
# build: checks the build and the tools, makes the work folder $work (gone
# at exit) and links the bench driver into it.

source "$root/bench/check.sh"
command -v sox >/dev/null || { echo "missing sox" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# synth_music <file> <seconds>: 44.1 kHz stereo raw 16-bit PCM, music-like
# (pink noise under three tones, with a slow tremolo).
synth_music() {
  sox -q -n -r 44100 -c 2 -b 16 -e signed -t raw "$1" synth "$2" pinknoise \
    synth "$2" sine mix 220 synth "$2" sine mix 330 synth "$2" sine mix 440 tremolo 0.2 40 vol 0.4
}
