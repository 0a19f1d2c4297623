// Local times of the device as text for the device tool: "YYYY-MM-DD HH:MM:SS".
#pragma once

#include <string>

// Ticks (100 ns since 1601, no zone) as "YYYY-MM-DD HH:MM:SS".
std::string TicksText(long long ticks);

// "YYYY-MM-DD HH:MM[:SS]" or "YYYY-MM-DDTHH:MM[:SS]" to ticks; false when
// it is not such a time.
bool ParseTicks(const std::string& text, long long* ticks);

// A duration "<n>[s|m|h|d]" (seconds without a unit, may be negative) to
// ticks.
bool ParseDuration(const std::string& text, long long* ticks);
