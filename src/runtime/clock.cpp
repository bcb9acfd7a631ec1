#include "runtime/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace rt {

namespace {

using Steady = std::chrono::steady_clock;

constexpr double kMsPerDay = 86400000.0;

// Days from 1970-01-01 to a proleptic Gregorian date, and back (H. Hinnant's civil-date
// algorithms: whole-number arithmetic over 400-year eras).
constexpr long long days_from_civil(long long y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

struct Civil {
    long long year;
    unsigned month, day;
};

constexpr Civil civil_from_days(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<long long>(yoe) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Date values count days from 1899-12-30.
constexpr long long kDateEpoch = days_from_civil(1899, 12, 30);
// Where the virtual clock's date starts: 2026-01-01 00:00:00.
constexpr double kVirtualStartDate = static_cast<double>(days_from_civil(2026, 1, 1) - kDateEpoch);
static_assert(kVirtualStartDate == 46023.0);

struct ClockState {
    Steady::time_point start = Steady::now();
    bool is_virtual = false;
    double virtual_ms = 0;
};

ClockState& state() {
    static ClockState s;
    return s;
}

// The clock starts with the program, not at its first reading.
[[maybe_unused]] const bool g_started = (state(), true);

// A date value split into whole days and milliseconds of the day; false when the value is
// not a date at all (NaN, infinite, or tens of thousands of years away).
struct DateParts {
    long long days = 0;  // from 1970-01-01
    long long ms_of_day = 0;
};
bool split_date(double dt, DateParts& out) {
    if (!(std::fabs(dt) <= 1.0e7)) return false;
    // Whole milliseconds: a value built from a time of day lands a hair off it in binary.
    const long long ms = std::llround(dt * kMsPerDay);
    const auto per_day = static_cast<long long>(kMsPerDay);
    long long days = ms / per_day;
    long long rest = ms % per_day;
    if (rest < 0) {
        rest += per_day;
        --days;
    }
    out.days = days + kDateEpoch;
    out.ms_of_day = rest;
    return true;
}

double date_field(double dt, int field) {
    DateParts p;
    if (!split_date(dt, p)) return 0;
    const Civil c = civil_from_days(p.days);
    switch (field) {
        case 0: return static_cast<double>(c.year);
        case 1: return c.month;
        case 2: return c.day;
        case 3: return static_cast<double>(p.ms_of_day / 3600000);
        case 4: return static_cast<double>(p.ms_of_day / 60000 % 60);
        default: return static_cast<double>(p.ms_of_day / 1000 % 60);
    }
}

}  // namespace

double current_time() {
    const ClockState& s = state();
    if (s.is_virtual) return s.virtual_ms;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - s.start);
    return static_cast<double>(elapsed.count());
}

double date_current_datetime() {
    const ClockState& s = state();
    if (s.is_virtual) return kVirtualStartDate + s.virtual_ms / kMsPerDay;
    const auto since_1970 = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return static_cast<double>(-kDateEpoch) + static_cast<double>(since_1970.count()) / kMsPerDay;
}

double date_get_year(double dt) { return date_field(dt, 0); }
double date_get_month(double dt) { return date_field(dt, 1); }
double date_get_day(double dt) { return date_field(dt, 2); }
double date_get_hour(double dt) { return date_field(dt, 3); }
double date_get_minute(double dt) { return date_field(dt, 4); }
double date_get_second(double dt) { return date_field(dt, 5); }

namespace {
std::function<void()> g_wait_pump;
}  // namespace

void wait_ms(double ms) {
    if (!(ms > 0) || !std::isfinite(ms)) return;
    ClockState& s = state();
    if (s.is_virtual) {
        s.virtual_ms += ms;
        return;
    }
    // Capped at a day, far beyond any wait the game makes, so the conversion cannot overflow.
    const double capped = ms < kMsPerDay ? ms : kMsPerDay;
    const auto until = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                           std::chrono::duration<double, std::milli>(capped));
    if (!g_wait_pump) {
        std::this_thread::sleep_until(until);
        return;
    }
    // In slices, so a window that stands still for the wait still answers its system.
    for (auto now = Steady::now(); now < until; now = Steady::now()) {
        std::this_thread::sleep_until(std::min(until, now + std::chrono::milliseconds(10)));
        g_wait_pump();
    }
}

void clock_set_wait_pump(std::function<void()> pump) {
    g_wait_pump = std::move(pump);
}

void clock_use_virtual(bool on) {
    ClockState& s = state();
    if (on && !s.is_virtual) s.virtual_ms = 0;
    s.is_virtual = on;
}

bool clock_is_virtual() { return state().is_virtual; }

void clock_step(double room_speed) {
    ClockState& s = state();
    if (s.is_virtual && room_speed > 0 && std::isfinite(room_speed)) s.virtual_ms += 1000.0 / room_speed;
}

void clock_reset() {
    ClockState& s = state();
    s.start = Steady::now();
    s.virtual_ms = 0;
}

}  // namespace rt
