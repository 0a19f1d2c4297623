/*
 * Converts between gain units, decibels and Q11 factors, and designs the 16-bit coefficients of
 * one resonator band. Both directions of conversion share the scale of 127 units to 12 dB, and the
 * preamp pair subtracts and adds back the same headroom. EqDesignBand solves a quadratic in
 * floating point, then scales the result by a power of two kept in the record.
 */
#include "audio/filters/EqualizerMath.h"

#include <cmath>

const double kEqBandCentresHz[kEqBandCount] = {31,   63,   125,  250,  500,
                                               1000, 2000, 4000, 8000, 16000};

namespace {

constexpr double kDesignRate = 44100.0;
constexpr double kUnitsPerTwelveDb = 127.0;
constexpr double kPreampHeadroomDb = 3.0;
// Keeps the scaled coefficients a hair inside the 16-bit range.
constexpr double kCoefficientScale = 1.99995;

double DbFromUnits(int units) { return units * 12.0 / kUnitsPerTwelveDb; }

// The unit range stays well inside 16 bits: 127 units give 8153 and -127 give 514.
uint16_t Q11FromDb(double db) {
  return static_cast<uint16_t>(std::floor(kEqQ11One * std::pow(10.0, db / 20.0) + 0.5));
}

int RoundHalfUp(double value) { return static_cast<int>(std::floor(value + 0.5)); }

// Wraps rather than clamps: 130 becomes -126. Only levels within the unit range come back as
// themselves.
int FoldToSignedByte(int value) {
  const int8_t folded = static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
  return folded == INT8_MIN ? -127 : folded;
}

int16_t ScaledCoefficient(double value, int shift) {
  return static_cast<int16_t>(std::trunc(value * std::ldexp(1.0, shift)));
}

}  // namespace

void EqDesignBand(double centreHz, EqBandRecord* out) {
  *out = EqBandRecord{};
  const double w0 = 2 * M_PI * centreHz / kDesignRate;
  // The lower band edge, half an octave down: 707 Hz for a centre of 1000 Hz.
  const double w1 = 2 * M_PI * (centreHz / std::sqrt(2.0)) / kDesignRate;
  const double g2 = 0.5;  // squared gain at the band edges (-3 dB)
  const double c0 = std::cos(w0), c1 = std::cos(w1), s1 = std::sin(w1);
  const double qa = g2 * c0 * c0 - 2 * g2 * c1 * c0 + g2 - s1 * s1;
  const double qb = 2 * g2 * c1 * c1 + g2 * c0 * c0 - 2 * g2 * c1 * c0 - g2 + s1 * s1;
  const double qc = 0.25 * g2 * c0 * c0 - 0.5 * g2 * c1 * c0 + 0.25 * g2 - 0.25 * s1 * s1;
  const double k = qc - qb * qb / (4 * qa);
  const double h = -qb / (2 * qa);
  const double radicand = -k / qa;
  // The negated test also catches NaN, which a zero qa can produce. The record was cleared first,
  // so returning leaves it silent.
  if (!(radicand >= 0)) return;  // no real root (or no quadratic at all)
  const double root = std::sqrt(radicand);
  // As qc is a quarter of qa, the roots multiply to 1/4; of two positive ones the smaller is at
  // most 0.5, which keeps the resonator from growing.
  const double beta = std::fmin(h - root, h + root);
  const double alpha = (0.5 - beta) / 2;
  const double gamma = (0.5 + beta) * c0;
  const double a = kCoefficientScale * alpha;
  const double b = kCoefficientScale * beta;
  const double c = kCoefficientScale * gamma;
  const double largest = std::fmax(std::fabs(a), std::fmax(std::fabs(b), std::fabs(c)));
  if (!(largest > 0)) return;
  // Takes the largest shift that still fits: for 1.9 the log is 14.07, and 1.9 * 2^14 is 31129,
  // while 2^15 would overflow.
  const int shift = static_cast<int>(std::trunc(std::log2(32767.0 / largest)));
  if (shift < 0 || shift > 30) return;  // outside what a 16-bit record can hold
  const int16_t scaledA = ScaledCoefficient(a, shift);
  out->b0 = scaledA;
  out->b1 = 0;
  out->b2 = static_cast<int16_t>(-scaledA);
  out->shift = static_cast<int16_t>(shift);
  out->a1 = static_cast<int16_t>(-ScaledCoefficient(c, shift));
  out->a2 = ScaledCoefficient(b, shift);
}

int EqUnitsFromSetting(uintptr_t setting) {
  const int8_t units = static_cast<int8_t>(static_cast<uint8_t>(setting & 0xFF));
  return units == INT8_MIN ? -127 : units;
}

uint16_t EqBandGainFromUnits(int units) { return Q11FromDb(DbFromUnits(units)); }

uint16_t EqPreampFromUnits(int units) {
  return Q11FromDb(DbFromUnits(units) - kPreampHeadroomDb);
}

int EqUnitsFromBandGain(uint16_t gain) {
  // The logarithm of 0 is minus infinity, which cannot be converted to int.
  if (gain == 0) return -127;  // no finite level; the quietest setting
  return FoldToSignedByte(
      RoundHalfUp(20 * std::log10(static_cast<double>(gain) / kEqQ11One) * kUnitsPerTwelveDb / 12));
}

int EqUnitsFromPreamp(uint16_t preamp) {
  if (preamp == 0) return -127;
  return FoldToSignedByte(RoundHalfUp(
      (20 * std::log10(static_cast<double>(preamp) / kEqQ11One) + kPreampHeadroomDb) * kUnitsPerTwelveDb / 12));
}
