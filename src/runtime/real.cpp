#include "runtime/real.h"

#include <cmath>

namespace rt {

namespace {
double g_epsilon = 1e-10;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

// sin and cos of x in [0, pi/4] by their Taylor series; the first omitted term is below
// 1e-19, far under one unit in the last place.
double sin_small(double x) {
    const double x2 = x * x;
    double s = 1.0 / 355687428096000.0;        // 1/17!
    s = -1.0 / 1307674368000.0 + x2 * s;       // 1/15!
    s = 1.0 / 6227020800.0 + x2 * s;           // 1/13!
    s = -1.0 / 39916800.0 + x2 * s;            // 1/11!
    s = 1.0 / 362880.0 + x2 * s;               // 1/9!
    s = -1.0 / 5040.0 + x2 * s;                // 1/7!
    s = 1.0 / 120.0 + x2 * s;                  // 1/5!
    s = -1.0 / 6.0 + x2 * s;                   // 1/3!
    return x + x * x2 * s;
}

double cos_small(double x) {
    const double x2 = x * x;
    double c = 1.0 / 6402373705728000.0;           // 1/18!
    c = -1.0 / 20922789888000.0 + x2 * c;          // 1/16!
    c = 1.0 / 87178291200.0 + x2 * c;              // 1/14!
    c = -1.0 / 479001600.0 + x2 * c;               // 1/12!
    c = 1.0 / 3628800.0 + x2 * c;                  // 1/10!
    c = -1.0 / 40320.0 + x2 * c;                   // 1/8!
    c = 1.0 / 720.0 + x2 * c;                      // 1/6!
    c = -1.0 / 24.0 + x2 * c;                      // 1/4!
    c = 0.5 + x2 * c;                              // 1/2!
    return 1.0 - x2 * c;
}

// sin and cos of an angle in [0, 90) degrees.
void sincos_quadrant(double a, double& s, double& c) {
    if (a <= 45.0) {
        const double x = a * kDegToRad;
        s = sin_small(x);
        c = cos_small(x);
    } else {
        const double x = (90.0 - a) * kDegToRad;  // exact: a and 90 are within a factor 2
        s = cos_small(x);
        c = sin_small(x);
    }
}

// atan(t) in degrees for t in [0, 1].
double atan_unit_deg(double t) {
    if (t == 1.0) return 45.0;
    // Above tan(15 deg) shift by 30 degrees: atan(t) = 30 + atan((t - c) / (1 + t c)), c = tan 30.
    constexpr double kTan15 = 0.26794919243112270;
    constexpr double kTan30 = 0.57735026918962576;
    double base = 0.0;
    if (t > kTan15) {
        t = (t - kTan30) / (1.0 + t * kTan30);
        base = 30.0;
    }
    // |t| <= tan 15: the series converges fast; 16 terms leave less than 1e-19.
    const double t2 = t * t;
    double sum = 0.0;
    for (int k = 31; k >= 3; k -= 2) {
        sum = (((k / 2) % 2) ? -1.0 : 1.0) / k + t2 * sum;
    }
    const double rad = t + t * t2 * sum;
    return base + rad * kRadToDeg;
}
// ln 2 in two parts: the first has trailing zero bits, so k * kLn2Hi is exact for |k| < 2^11.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;

// The natural logarithm of a positive finite x. frexp and ldexp are exact, and the series
// uses only + - * /, so every machine gets the same bits.
double log_own(double x) {
    int e = 0;
    double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
    if (m < 0.70710678118654752440) {
        m *= 2;
        --e;
    }
    // log(m) = 2 atanh(f) with f = (m - 1) / (m + 1), |f| < 0.172: 13 terms leave < 1e-19.
    const double f = (m - 1) / (m + 1), f2 = f * f;
    double sum = 0;
    for (int k = 25; k >= 3; k -= 2) sum = 1.0 / k + f2 * sum;
    const double log_m = 2 * f + 2 * f * f2 * sum;
    return e * kLn2Hi + (e * kLn2Lo + log_m);
}

// e^y, by y = k ln 2 + r with |r| <= ln 2 / 2 and a Taylor series for e^r.
double exp_own(double y) {
    if (std::isnan(y)) return y;
    if (y > 709.79) return HUGE_VAL;
    if (y < -745.2) return 0.0;
    const double k = std::nearbyint(y / (kLn2Hi + kLn2Lo));
    const double r = (y - k * kLn2Hi) - k * kLn2Lo;
    // |r| < 0.35: 18 terms leave < 1e-19.
    double sum = 1;
    for (int n = 18; n >= 1; --n) sum = 1 + r * sum / n;
    return std::ldexp(sum, static_cast<int>(k));
}

}  // namespace

void math_set_epsilon(double e) { g_epsilon = e; }
double math_get_epsilon() { return g_epsilon; }

bool eq(double a, double b) { return std::fabs(a - b) <= g_epsilon; }
bool ne(double a, double b) { return !eq(a, b); }
bool lt(double a, double b) { return b - a > g_epsilon; }
bool le(double a, double b) { return !gt(a, b); }
bool gt(double a, double b) { return a - b > g_epsilon; }
bool ge(double a, double b) { return !lt(a, b); }

double round(double x) { return std::nearbyint(x); }
double floor(double x) { return std::floor(x); }
double ceil(double x) { return std::ceil(x); }
double frac(double x) { return x - std::trunc(x); }
double sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }
double abs(double x) { return std::fabs(x); }
double clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }
double min(double a, double b) { return b < a ? b : a; }
double max(double a, double b) { return b > a ? b : a; }
double fmod(double a, double b) { return std::fmod(a, b); }
double sqr(double x) { return x * x; }
double sqrt(double x) { return std::sqrt(x); }

double power(double x, double n) {
    if (n == std::trunc(n) && std::fabs(n) <= 1 << 30) {
        long long e = static_cast<long long>(std::fabs(n));
        double r = 1.0, b = x;
        while (e) {
            if (e & 1) r *= b;
            b *= b;
            e >>= 1;
        }
        return n < 0 ? 1.0 / r : r;
    }
    if (std::isnan(x) || std::isnan(n)) return std::nan("");
    if (std::isinf(n)) {
        const double ax = std::fabs(x);
        if (ax == 1) return 1;
        return (ax > 1) == (n > 0) ? HUGE_VAL : 0.0;
    }
    if (x < 0) {
        if (n != std::trunc(n)) return std::nan("");  // a fractional power of a negative number
        const double r = power(-x, n);                // a whole n too large to square by bits
        return std::fmod(n, 2.0) != 0 ? -r : r;
    }
    if (x == 0) return n > 0 ? 0.0 : HUGE_VAL;
    if (std::isinf(x)) return n > 0 ? HUGE_VAL : 0.0;
    return exp_own(n * log_own(x));
}

// sin and cos of any angle in degrees. The reduction to a quadrant is exact, so multiples of
// 90 give exact 0 and +-1.
void dsincos(double deg, double& s, double& c) {
    if (!std::isfinite(deg)) {
        s = c = std::nan("");
        return;
    }
    // fmod is exact, and leaves an angle within one turn as it is (without the call).
    double r = deg >= 0.0 && deg < 360.0 ? deg : std::fmod(deg, 360.0);
    if (r < 0) r += 360.0;
    if (r >= 360.0) r = 0.0;
    int q = 0;
    if (r >= 270.0) { q = 3; r -= 270.0; }
    else if (r >= 180.0) { q = 2; r -= 180.0; }
    else if (r >= 90.0) { q = 1; r -= 90.0; }
    double qs, qc;
    sincos_quadrant(r, qs, qc);
    switch (q) {
        case 0: s = qs; c = qc; break;
        case 1: s = qc; c = -qs; break;
        case 2: s = -qs; c = -qc; break;
        default: s = -qc; c = qs; break;
    }
}

double dsin(double deg) {
    double s, c;
    dsincos(deg, s, c);
    return s;
}

double dcos(double deg) {
    double s, c;
    dsincos(deg, s, c);
    return c;
}

double darctan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return std::nan("");
    const double ax = std::fabs(x), ay = std::fabs(y);
    double d;
    if (ax == 0.0 && ay == 0.0) {
        d = 0.0;
    } else if (ay <= ax) {
        d = atan_unit_deg(ay / ax);
    } else {
        d = 90.0 - atan_unit_deg(ax / ay);
    }
    if (std::signbit(x)) d = 180.0 - d;
    return std::signbit(y) ? -d : d;
}

double lengthdir_x(double len, double dir) { return len * dcos(dir); }
double lengthdir_y(double len, double dir) { return -len * dsin(dir); }

double point_direction(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y1 - y2;  // y grows downward on screen
    if (dx == 0.0 && dy == 0.0) return 0.0;
    double d = darctan2(dy, dx);
    if (d < 0) d += 360.0;
    if (d >= 360.0) d -= 360.0;
    return d;
}

double point_distance(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

double angle_difference(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

}  // namespace rt
