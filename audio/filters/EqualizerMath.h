// The equalizer's numbers: band design, and the conversions between the
// user's gain units and the filter's Q11 factors.
//
// Gain units run from -127 to 127 (an 8-bit setting; -128 counts as -127);
// 127 units are 12 dB. The filter keeps linear factors in Q11 (2048 = 1.0).
// The preamp always sits 3 dB below its setting, so that boosting bands
// leaves some headroom: the setting 0 gives 1450.
#pragma once

#include <cstdint>

constexpr int kEqBandCount = 10;
constexpr int kEqQ11One = 2048;

// Band centres at 44100 Hz; at another rate each band keeps its fraction of
// the rate.
extern const double kEqBandCentresHz[kEqBandCount];

// One band's second-order resonator, in the coefficient order of
// DspIirFilter: {b0, b1, b2, shift, a1, a2}.
struct EqBandRecord {
  int16_t b0, b1, b2, shift, a1, a2;
  const int16_t* Coefs() const { return &b0; }
};
static_assert(sizeof(EqBandRecord) == 12, "six packed 16-bit coefficients");

// Designs the band centred on centreHz at 44100 Hz: a resonator whose -3 dB
// points lie half an octave either side of the centre. A centre for which the
// design has no solution leaves all six coefficients 0 (the band is silent).
void EqDesignBand(double centreHz, EqBandRecord* out);

// The setting carried in a control argument: its low 8 bits, signed, with
// -128 taken as -127.
int EqUnitsFromSetting(uintptr_t setting);

// Units -> Q11 factor.
uint16_t EqBandGainFromUnits(int units);
uint16_t EqPreampFromUnits(int units);

// Q11 factor -> units, rounded to the nearest unit and folded into a signed
// byte (a byte of 0x80 reads as -127).
int EqUnitsFromBandGain(uint16_t gain);
int EqUnitsFromPreamp(uint16_t preamp);
