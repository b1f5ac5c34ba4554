#pragma once
// The clock, replaceable in tests.
#include <ctime>
#include <functional>
#include <string>

namespace kv {

// Seconds since the epoch, like time(nullptr); tests install their own source.
using ClockSource = std::function<time_t()>;
void SetClockSource(ClockSource source);  // an empty source restores the system clock
time_t ClockNow();

std::string DateText();  // local date, mm-dd-yyyy
std::string TimeText();  // local time, hh:mm:ss
// The same for a given moment, so that a date and a time taken together belong together.
std::string DateText(time_t moment);
std::string TimeText(time_t moment);
double SecondsSinceMidnight();  // local time

// The timer: seconds since local midnight with their fraction, for waits of a few seconds. It
// starts again at 0 at midnight. Tests install their own source; an empty one restores the
// system clock's.
using TimerSource = std::function<double()>;
void SetTimerSource(TimerSource source);
double Timer();

}  // namespace kv
