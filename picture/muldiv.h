#pragma once

#include <QtGlobal>

#include <limits>

// a * b / c through a 64-bit product, rounded to the nearest integer with exact halves away
// from zero. A divisor of 0, or a result that does not fit in an int, gives -1.
constexpr int mulDivRounded(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const qint64 product = qint64(a) * b;
    qint64 quotient = product / c;
    const qint64 remainder = product % c;
    const qint64 absRemainder = remainder < 0 ? -remainder : remainder;
    const qint64 absDivisor = c < 0 ? -qint64(c) : qint64(c);
    if (2 * absRemainder >= absDivisor)
        quotient += (product < 0) != (c < 0) ? -1 : 1;
    if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min())
        return -1;
    return int(quotient);
}
