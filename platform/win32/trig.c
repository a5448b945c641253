/* sin, cos and sincos for the 32-bit Windows build, in place of the MinGW
 * runtime's, which hand the argument to the x87's fsin and fcos as it is.
 * Those reduce it with a 66-bit pi, so near multiples of pi/2 they are far
 * off: cos(pi/2) comes out 6.123031769111886e-16 instead of
 * 6.123233995736766e-16, and text at a right angle would lean differently on
 * Windows than on Linux. Here the argument is first reduced by pi/2 in
 * several exact steps in extended precision; fsin and fcos then only see
 * |r| <= pi/4, where they are accurate, and the result is rounded to double
 * once. Linked into each DLL and program of the Windows build (an object on
 * the link line comes before the runtime's archive). */
#include <math.h>

/* pi/2 in pieces of 33 bits, so that k times a piece is exact for |k| < 2^20
 * (the constants of the classic Cody-Waite reduction). */
static const long double kPio2Part1 = 1.57079632673412561417e+00L;  /* 0x3FF921FB54400000 */
static const long double kPio2Part2 = 6.07710050630396597660e-11L;  /* 0x3DD0B4611A600000 */
static const long double kPio2Part3 = 2.02226624871116645580e-21L;  /* 0x3BA3198A2E000000 */
static const long double kPio2Tail = 8.47842766036889956997e-32L;   /* 0x397B839A252049C1 */
static const long double kTwoOverPi = 0.636619772367581343075535053490057448L;
static const double kReducibleLimit = 823549.0; /* about 2^19 * pi/2 */

static long double X87Sin(long double x) {
    long double r;
    __asm__("fsin" : "=t"(r) : "0"(x));
    return r;
}

static long double X87Cos(long double x) {
    long double r;
    __asm__("fcos" : "=t"(r) : "0"(x));
    return r;
}

/* r = x - k pi/2 with |r| <= about pi/4; the quadrant is k mod 4. */
static long double Reduce(double x, int *quadrant) {
    long double k = __builtin_rintl((long double)x * kTwoOverPi);
    long double r = (long double)x - k * kPio2Part1;
    r -= k * kPio2Part2;
    r -= k * kPio2Part3;
    r -= k * kPio2Tail;
    *quadrant = (int)((long long)k & 3);
    return r;
}

void sincos(double x, double *sine, double *cosine) {
    if (!isfinite(x)) {
        *sine = *cosine = x - x; /* NaN */
        return;
    }
    if (x == 0) {
        *sine = x; /* keeps the sign of a negative zero */
        *cosine = 1;
        return;
    }
    if (fabs(x) > kReducibleLimit) {
        *sine = (double)X87Sin(x);
        *cosine = (double)X87Cos(x);
        return;
    }
    int quadrant = 0;
    const long double r = Reduce(x, &quadrant);
    const long double s = X87Sin(r);
    const long double c = X87Cos(r);
    switch (quadrant) {
    case 0: *sine = (double)s; *cosine = (double)c; break;
    case 1: *sine = (double)c; *cosine = (double)-s; break;
    case 2: *sine = (double)-s; *cosine = (double)-c; break;
    default: *sine = (double)-c; *cosine = (double)s; break;
    }
}

double sin(double x) {
    double s, c;
    sincos(x, &s, &c);
    return s;
}

double cos(double x) {
    double s, c;
    sincos(x, &s, &c);
    return c;
}
