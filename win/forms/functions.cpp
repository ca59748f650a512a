/*
 * Takes times apart, reads a number from the start of a text, and rounds or divides numbers. An
 * invalid time or a text without a number gives 0, while values out of range throw
 * std::overflow_error. Val passes texts starting with &H or &O to readRadixNumber and collects
 * other numbers itself.
 */
#include "functions.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace forms {

// An invalid QTime reports -1 for its fields; the check turns that into 0, also for the QDateTime
// versions below.
int Hour(const QTime& time) { return time.isValid() ? time.hour() : 0; }
int Minute(const QTime& time) { return time.isValid() ? time.minute() : 0; }
int Second(const QTime& time) { return time.isValid() ? time.second() : 0; }
int Hour(const QDateTime& moment) { return Hour(moment.time()); }
int Minute(const QDateTime& moment) { return Minute(moment.time()); }
int Second(const QDateTime& moment) { return Second(moment.time()); }

namespace {

    bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

    // Reads the digits of a &H or &O number; 4 digits or fewer are a 16-bit
    // value, more a 32-bit one, both as two's complement (so "&HFFFF" is -1).
    double readRadixNumber(const QString& text, qsizetype from, int radix)
    {
        unsigned long long value = 0;
        int digits = 0;
        for (qsizetype i = from; i < text.size(); ++i) {
            const QChar c = text[i];
            if (isBlank(c))
                continue;
            const int digit = c.isDigit() ? c.digitValue()
                : (radix == 16 && c.toUpper() >= u'A' && c.toUpper() <= u'F')
                ? c.toUpper().unicode() - u'A' + 10
                : -1;
            if (digit < 0 || digit >= radix)
                break;
            value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
            ++digits;
            // Checked after each digit, so value fits 32 bits before the next multiplication and
            // cannot wrap.
            if (value > 0xFFFFFFFFull)
                throw std::overflow_error("Overflow");
        }
        // The digit count matters too: "&HFFFF" is -1, but "&H0FFFF" has five digits and gives
        // 65535. Octal takes six digits to fill 16 bits, so "&O177777" is -1.
        if (value <= 0xFFFF && digits <= (radix == 16 ? 4 : 6))
            return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
        return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    }

}

double Val(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i + 1 < text.size() && text[i] == u'&') {
        const QChar kind = text[i + 1].toUpper();
        if (kind == u'H')
            return readRadixNumber(text, i + 2, 16);
        if (kind == u'O')
            return readRadixNumber(text, i + 2, 8);
    }

    // Collect the characters that form the number, blanks left out.
    QString number;
    bool seenDigit = false;
    bool seenPoint = false;
    enum class Stage { Sign, Mantissa, ExponentSign, Exponent } stage = Stage::Sign;
    qsizetype exponentStart = -1;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isBlank(c))
            continue;
        if (stage == Stage::Sign) {
            // One leading sign is accepted; another character goes on to the mantissa test in the
            // same round.
            stage = Stage::Mantissa;
            if (c == u'+' || c == u'-') {
                number += c;
                continue;
            }
        }
        if (stage == Stage::Mantissa) {
            if (c.isDigit() && c.unicode() < 128) {
                number += c;
                seenDigit = true;
            } else if (c == u'.' && !seenPoint) {
                number += c;
                seenPoint = true;
            } else if ((c.toUpper() == u'E' || c.toUpper() == u'D') && seenDigit) {
                // Remembered so that a false exponent can be cut off: in "2 days" the d is taken
                // as a marker, the a ends the number, and 2 remains.
                exponentStart = number.size();
                number += u'e';
                stage = Stage::ExponentSign;
            } else {
                break;
            }
        } else if (stage == Stage::ExponentSign) {
            stage = Stage::Exponent;
            if (c == u'+' || c == u'-')
                number += c;
            else if (c.isDigit() && c.unicode() < 128)
                number += c;
            else
                break;
        } else {
            if (c.isDigit() && c.unicode() < 128)
                number += c;
            else
                break;
        }
    }
    // An exponent marker without digits after it is not part of the number.
    if (exponentStart >= 0 && !number.back().isDigit())
        number.truncate(exponentStart);
    // Comes before the conversion, where a lone "-" would fail and be reported as an overflow.
    if (!seenDigit)
        return 0.0;
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw std::overflow_error("Overflow");
    return value;
}

// Rounds down, so -2.5 gives -3.
double Int(double value) { return std::floor(value); }

int CInt(double value)
{
    // nearbyint rounds a half to the even neighbour in the default mode.
    const double rounded = std::nearbyint(value);
    // Tested after rounding: 32767.4 passes, 32767.5 becomes 32768 and does not. The negated form
    // also refuses NaN.
    if (!(rounded >= std::numeric_limits<std::int16_t>::min()
            && rounded <= std::numeric_limits<std::int16_t>::max()))
        throw std::overflow_error("Overflow");
    return static_cast<int>(rounded);
}

// Rounds both operands to whole numbers before dividing. The result takes the dividend's sign:
// Mod(-7, 3) is -1.
long long Mod(double dividend, double divisor)
{
    const double a = std::nearbyint(dividend);
    const double b = std::nearbyint(divisor);
    // Slightly below the largest long long, so the casts at the end stay in range.
    constexpr double limit = 9.2e18;
    if (!(std::fabs(a) < limit && std::fabs(b) < limit))
        throw std::overflow_error("Overflow");
    // Tests the rounded divisor, so 0.4 counts as zero.
    if (b == 0)
        throw std::domain_error("Division by zero");
    return static_cast<long long>(a) % static_cast<long long>(b);
}

}
