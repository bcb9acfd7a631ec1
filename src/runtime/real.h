// Reals: the one comparison epsilon, rounding, and degree trigonometry.
//
// Every peer of a match must compute the same bits. The trigonometry here uses only
// + - * / and sqrt (all correctly rounded in IEEE doubles), never the system's libm, and the
// build forbids FMA contraction, so one binary gives one answer on every machine.
#pragma once

namespace rt {

// The comparison epsilon: 1e-10 at start, the lock-step library sets 0.00001.
void math_set_epsilon(double e);
double math_get_epsilon();

// Comparisons within the epsilon: a == b when |a - b| <= epsilon; < and > need more.
bool eq(double a, double b);
bool ne(double a, double b);
bool lt(double a, double b);
bool le(double a, double b);
bool gt(double a, double b);
bool ge(double a, double b);
// A truth test: a plain x > 0.5, no epsilon.
inline bool truthy(double x) { return x > 0.5; }

double round(double x);  // halves to even
double floor(double x);
double ceil(double x);
double frac(double x);   // x - trunc(x), keeps the sign
double sign(double x);   // -1, 0 or 1
double abs(double x);
double clamp(double x, double lo, double hi);
double min(double a, double b);
double max(double a, double b);
double fmod(double a, double b);  // the sign of the dividend
double sqr(double x);
double sqrt(double x);
// Whole exponents exactly by squaring; others through the runtime's own exp and log (a negative
// base then gives NaN).
double power(double x, double n);

// Degrees, counter-clockwise from the right, y growing downward.
double dsin(double deg);
double dcos(double deg);
void dsincos(double deg, double& s, double& c);  // both at once, as dsin and dcos give them
double darctan2(double y, double x);  // degrees in (-180, 180]
double lengthdir_x(double len, double dir);
double lengthdir_y(double len, double dir);
double point_direction(double x1, double y1, double x2, double y2);  // [0, 360)
double point_distance(double x1, double y1, double x2, double y2);
double angle_difference(double a, double b);  // in (-180, 180]

}  // namespace rt
