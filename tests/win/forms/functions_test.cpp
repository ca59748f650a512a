/*
 * Pins down the number functions Val, Int, CInt and Mod, and Hour, Minute and Second, at their
 * edges: halves, signs, overflow and zero divisors. Failures are expected as C++ exceptions,
 * overflow_error for a number too large and domain_error for a zero divisor.
 */
#include "forms/functions.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct ValCase {
    const char* text;
    double value;
};

class ValOfText : public testing::TestWithParam<ValCase> { };

TEST_P(ValOfText, ReadsTheLeadingNumber)
{
    EXPECT_DOUBLE_EQ(forms::Val(QString::fromUtf8(GetParam().text)), GetParam().value);
}

// Blanks are skipped even between digits, so "1 2 3" is 123, and reading stops at the first
// character that cannot go on: "1.2.3" gives 1.2. D marks an exponent as E does, and one without
// digits is dropped. Four hex digits read as a signed 16-bit number, so &hFFFF is -1, while
// &HFFFFF is 1048575.
INSTANTIATE_TEST_SUITE_P(Texts, ValOfText,
    testing::Values(ValCase { "", 0 }, ValCase { "am", 0 }, ValCase { "AM", 0 }, ValCase { "PM", 0 },
        ValCase { "12", 12 }, ValCase { "0", 0 }, ValCase { "59", 59 }, ValCase { "  7", 7 },
        ValCase { "1 2 3", 123 }, ValCase { "12abc", 12 }, ValCase { "-4.5", -4.5 }, ValCase { "+3", 3 },
        ValCase { ".5", 0.5 }, ValCase { "1.2.3", 1.2 }, ValCase { "2e3", 2000 }, ValCase { "2D2", 200 },
        ValCase { "5e", 5 }, ValCase { "5e+", 5 }, ValCase { "-", 0 }, ValCase { "&H1F", 31 },
        ValCase { "&hFFFF", -1 }, ValCase { "&HFFFFF", 1048575 }, ValCase { "&O17", 15 },
        ValCase { "&Hxyz", 0 }, ValCase { "7:5:9", 7 }));

TEST(Val, HugeNumberIsAnOverflowNotInfinity)
{
    EXPECT_THROW(forms::Val(QStringLiteral("1e999")), std::overflow_error);
}

TEST(Int, TakesTheLargestWholeNumberNotAbove)
{
    EXPECT_DOUBLE_EQ(forms::Int(2.9), 2);
    // Rounds down, not towards zero.
    EXPECT_DOUBLE_EQ(forms::Int(-2.1), -3);
    EXPECT_DOUBLE_EQ(forms::Int(59.0 / 12), 4);
    EXPECT_DOUBLE_EQ(forms::Int(11.0 / 12), 0);
    EXPECT_DOUBLE_EQ(forms::Int(-0.5), -1);
}

TEST(CInt, RoundsAHalfToTheEvenNeighbour)
{
    EXPECT_EQ(forms::CInt(4.5), 4);
    EXPECT_EQ(forms::CInt(5.5), 6);
    EXPECT_EQ(forms::CInt(5.13), 5);
    EXPECT_EQ(forms::CInt(-2.5), -2);
    // The result has to fit 16 bits, at most 32767.
    EXPECT_THROW(forms::CInt(40000), std::overflow_error);
}

struct ModCase {
    double dividend;
    double divisor;
    long long remainder;
};

class ModOfNumbers : public testing::TestWithParam<ModCase> { };

TEST_P(ModOfNumbers, RoundsOperandsAndKeepsTheDividendsSign)
{
    EXPECT_EQ(forms::Mod(GetParam().dividend, GetParam().divisor), GetParam().remainder);
}

// Operands are rounded first, halves to even: 10.5 becomes 10, leaving 1; 11.5 becomes 12, leaving
// 0; a divisor of 2.5 becomes 2.
INSTANTIATE_TEST_SUITE_P(Numbers, ModOfNumbers,
    testing::Values(ModCase { 0, 12, 0 }, ModCase { 12, 12, 0 }, ModCase { 13, 12, 1 },
        ModCase { 23, 12, 11 }, ModCase { -7, 3, -1 }, ModCase { 7, -3, 1 }, ModCase { 10.5, 3, 1 },
        ModCase { 11.5, 3, 0 }, ModCase { 5, 2.5, 1 }));

TEST(Mod, ZeroDivisorIsAnErrorNotACrash)
{
    EXPECT_THROW(forms::Mod(5, 0), std::domain_error);
    EXPECT_THROW(forms::Mod(5, 0.4), std::domain_error); // rounds to 0
}

TEST(TimeParts, HourMinuteSecondOfATimeAndADateTime)
{
    const QTime time(19, 5, 9);
    EXPECT_EQ(forms::Hour(time), 19);
    EXPECT_EQ(forms::Minute(time), 5);
    EXPECT_EQ(forms::Second(time), 9);
    const QDateTime moment(QDate(2026, 3, 1), QTime(0, 59, 58));
    EXPECT_EQ(forms::Hour(moment), 0);
    EXPECT_EQ(forms::Minute(moment), 59);
    EXPECT_EQ(forms::Second(moment), 58);
}

}
