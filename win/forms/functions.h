#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace forms {

// Runtime functions that need no clock. The clock-reading ones (Now, Time,
// Date) live on Runtime and Form.

int Hour(const QTime& time);
int Minute(const QTime& time);
int Second(const QTime& time);
int Hour(const QDateTime& moment);
int Minute(const QDateTime& moment);
int Second(const QDateTime& moment);

// The number at the start of a text: leading blanks skipped, blanks inside the
// number ignored, an optional sign, digits with one decimal point and an
// exponent (E or D), or &H / &O for hexadecimal / octal. Reading stops at the
// first character that cannot continue the number: "" and "am" give 0,
// "12abc" gives 12, " 1 2" gives 12.
double Val(const QString& text);

// The largest whole number not above the value: Int(-2.5) is -3.
double Int(double value);

// Rounds to the nearest whole number, a half to the even neighbour (CInt).
int CInt(double value);

// Remainder of whole numbers: both operands are first rounded (a half to the
// even neighbour); the result has the sign of the dividend. A zero divisor
// raises std::domain_error ("Division by zero"), as the runtime's own error.
long long Mod(double dividend, double divisor);

}
