/* The peer side of bench/resample.sh: converts raw 16-bit stereo PCM from one
 * rate to another with libsoxr, a second of input at a time as our bench
 * driver does, so that both sides read, convert and write alike.
 *
 *   SoxrRate <in.raw> <out.raw> <in rate> <out rate> <quality 0-2>
 *
 * Quality 0, 1 and 2 take soxr's quick, low and high recipes, the nearest
 * to our linear, small-filter and large-filter converters. */
#include <soxr.h>
#include <stdio.h>
#include <stdlib.h>

enum { kChannels = 2 };

static unsigned long Recipe(int quality) {
  switch (quality) {
    case 0: return SOXR_QQ;
    case 1: return SOXR_LQ;
    default: return SOXR_HQ;
  }
}

static int WriteAll(FILE* out, const short* frames, size_t count) {
  return fwrite(frames, sizeof(short) * kChannels, count, out) == count;
}

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: SoxrRate <in.raw> <out.raw> <in rate> <out rate> <quality 0-2>\n");
    return 2;
  }
  const double inRate = atof(argv[3]);
  const double outRate = atof(argv[4]);
  FILE* in = fopen(argv[1], "rb");
  FILE* out = fopen(argv[2], "wb");
  if (!in || !out || inRate <= 0 || outRate <= 0) {
    fprintf(stderr, "SoxrRate: cannot open the files or bad rates\n");
    return 1;
  }
  soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  soxr_quality_spec_t quality = soxr_quality_spec(Recipe(atoi(argv[5])), 0);
  soxr_error_t error = NULL;
  soxr_t converter = soxr_create(inRate, outRate, kChannels, &error, &io, &quality, NULL);
  if (error) {
    fprintf(stderr, "SoxrRate: %s\n", error);
    return 1;
  }
  const size_t inFrames = (size_t)inRate;
  const size_t outCapacity = (size_t)(inFrames * outRate / inRate) + 64;
  short* input = malloc(inFrames * kChannels * sizeof(short));
  short* output = malloc(outCapacity * kChannels * sizeof(short));
  if (!input || !output)
    return 1;
  int ok = 1;
  size_t got;
  while (ok && (got = fread(input, sizeof(short) * kChannels, inFrames, in)) > 0) {
    const short* source = input;
    while (ok && got > 0) {
      size_t consumed = 0, done = 0;
      error = soxr_process(converter, source, got, &consumed, output, outCapacity, &done);
      ok = !error && WriteAll(out, output, done) && (consumed > 0 || done > 0);
      source += consumed * kChannels;
      got -= consumed;
    }
  }
  /* A null input flushes what the filter still holds. */
  size_t done;
  do {
    done = 0;
    error = soxr_process(converter, NULL, 0, NULL, output, outCapacity, &done);
    ok = ok && !error && WriteAll(out, output, done);
  } while (ok && done > 0);
  soxr_delete(converter);
  free(input);
  free(output);
  fclose(in);
  return fclose(out) == 0 && ok ? 0 : 1;
}
