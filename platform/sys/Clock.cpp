/*
 * Reads the wall clock and formats it in local time, with two replaceable sources behind one
 * mutex: one in whole seconds, one with fractions. Readers copy a source under the lock and call
 * the copy after letting go, so a source may itself call these functions without a deadlock.
 * Replacing one source leaves the other as it was.
 */
#include "Clock.h"

#include <cstdio>
#include <mutex>

namespace kv {

namespace {

std::mutex sourceMutex;
ClockSource source;
TimerSource timerSource;

std::tm LocalTime(time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

}  // namespace

void SetClockSource(ClockSource newSource) {
    std::lock_guard lock(sourceMutex);
    source = std::move(newSource);
}

time_t ClockNow() {
    ClockSource current;
    {
        std::lock_guard lock(sourceMutex);
        current = source;
    }
    return current ? current() : std::time(nullptr);
}

std::string DateText() {
    return DateText(ClockNow());
}

std::string TimeText() {
    return TimeText(ClockNow());
}

std::string DateText(time_t moment) {
    std::tm t = LocalTime(moment);
    char text[32];
    // tm_mon counts from 0 and tm_year from 1900: 2, 5 and 124 give 03-05-2024.
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
    return text;
}

std::string TimeText(time_t moment) {
    std::tm t = LocalTime(moment);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

double SecondsSinceMidnight() {
    std::tm t = LocalTime(ClockNow());
    return t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec;
}

void SetTimerSource(TimerSource newSource) {
    std::lock_guard lock(sourceMutex);
    timerSource = std::move(newSource);
}

double Timer() {
    TimerSource current;
    {
        std::lock_guard lock(sourceMutex);
        current = timerSource;
    }
    if (current) return current();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm t = LocalTime(now.tv_sec);
    // 01:02:03 and half a second give 3600 + 120 + 3 + 0.5 = 3723.5.
    return t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec + now.tv_nsec / 1e9;
}

}  // namespace kv
