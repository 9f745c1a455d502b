#pragma once

#include <QtGlobal>

// Times in the settings are whole tenths of a second (delays, pulses, debounce, pre-cut); the
// cycle time is shown in tenths too. These helpers are the one place they turn into timer
// milliseconds or seconds.
namespace Tenths {

constexpr int kMsPerTenth = 100;
constexpr int kTenthsPerSecond = 10;

// A setting in tenths as a timer interval.
constexpr int toMs(int tenths) { return tenths * kMsPerTenth; }
// Elapsed milliseconds in whole tenths (rounded down), as the cycle time is shown.
constexpr qint64 fromMs(qint64 ms) { return ms / kMsPerTenth; }
// A setting in tenths as seconds (countdowns are shown in seconds).
constexpr double toSeconds(int tenths) { return double(tenths) / kTenthsPerSecond; }
// Seconds as tenths (a countdown against a setting in tenths).
constexpr double fromSeconds(double seconds) { return seconds * kTenthsPerSecond; }

} // namespace Tenths
