/*
 * Pairs the name of each built-in filter with its factory in a constant table, which
 * GetBuiltinFilters hands out by pointer without creating any filter.
 */
#include "audio/filters/BuiltinFilters.h"

#include "audio/filters/EqFilter.h"
#include "audio/filters/GainFilter.h"
#include "audio/filters/NoiseFilter.h"
#include "audio/filters/Pcm16To8Filter.h"
#include "audio/filters/Pcm8To16Filter.h"
#include "audio/filters/ResampleFilter.h"
#include "audio/filters/VasFilter.h"
#include "audio/filters/VolumeFilter.h"

namespace {

// Filters have no file extensions and no icon.
constexpr CodecDescriptor Row(const WCHAR* name, CodecFactoryFn factory) {
  return CodecDescriptor{name, nullptr, kCodecTypeFilter, 0, factory};
}

// The export chain asks for "Resample Audio Filter" by this text, so renaming a row breaks such
// lookups. New rows go before the empty one, which must stay last.
const CodecDescriptor kBuiltinFilters[] = {
    Row(u"168 Audio Filter", CreatePcm16To8Filter),
    Row(u"816 Audio Filter", CreatePcm8To16Filter),
    Row(u"Eq Audio Filter", CreateEqFilter),
    Row(u"Gain Audio Filter", CreateGainFilter),
    Row(u"Noise Audio Filter", CreateNoiseFilter),
    Row(u"Resample Audio Filter", CreateResampleFilter),
    Row(u"VAS Audio Filter", CreateVasFilter),
    Row(u"Volume Audio Filter", CreateVolumeFilter),
    CodecDescriptor{},
};

// Leaves out the closing empty row: 9 entries give a count of 8.
constexpr int kBuiltinFilterCount = sizeof kBuiltinFilters / sizeof kBuiltinFilters[0] - 1;

}  // namespace

// The library index is ignored, so the answer is the same for any value.
BOOL GetBuiltinFilters(const CodecDescriptor** out, int* count, DWORD) {
  // Both pointers are checked before either is written, so a refused call changes neither output.
  if (!out || !count) return FALSE;
  *out = kBuiltinFilters;
  *count = kBuiltinFilterCount;
  return TRUE;
}
