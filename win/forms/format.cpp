/*
 * Turns a moment into text by a pattern or a named format, and reads a time of day back from text.
 * The Format overloads all end in formatMoment, which tries the names first and otherwise cuts the
 * pattern into tokens and writes them out in order. FormatCache can keep tokens between calls
 * because they hold nothing of the moment or the locale. TimeValue works apart from this and
 * shares just LocaleTexts.
 */
#include "format.h"

#include <QRegularExpression>

#include <vector>

namespace forms {

LocaleTexts LocaleTexts::fromLocale(const QLocale& locale)
{
    return LocaleTexts { locale.amText(), locale.pmText(), locale };
}

namespace {

    enum class Kind {
        Literal,
        Hour, // h, hh
        Minute, // n, nn, or m, mm in a time position
        MonthOrMinute, // m, mm: resolved after tokenising
        Month, // mmm, mmmm
        Second, // s, ss
        Day, // d, dd, ddd, dddd
        Year, // yy, yyyy
        LocaleAmPm, // AMPM
        LiteralAmPm, // AM/PM, am/pm, A/P, a/p; the text holds the two forms
    };

    // One piece of a pattern. For a field, width selects the form written: 1 or 2 for plain or
    // padded numbers, 3 or 4 for short or long names, 2 or 4 for years.
    struct Token {
        Kind kind;
        int width = 1;
        QString text; // the literal, or "AM|PM" for LiteralAmPm
    };

    bool startsWith(const QString& pattern, qsizetype at, QLatin1StringView word, Qt::CaseSensitivity cs)
    {
        return QStringView(pattern).mid(at).startsWith(word, cs);
    }

    // Counts equal letters from at on, ignoring case, so "Hh" is a run of two. The position must
    // lie inside the pattern.
    qsizetype runLength(const QString& pattern, qsizetype at)
    {
        const QChar c = pattern[at].toLower();
        qsizetype end = at;
        while (end < pattern.size() && pattern[end].toLower() == c)
            ++end;
        return end - at;
    }

    // Cuts the pattern from left to right, then settles m and mm in a second pass, because in
    // "m:s" the field that decides comes after the m.
    std::vector<Token> tokenise(const QString& pattern)
    {
        std::vector<Token> tokens;
        auto literal = [&](const QString& text) {
            if (!tokens.empty() && tokens.back().kind == Kind::Literal)
                tokens.back().text += text;
            else
                tokens.push_back({ Kind::Literal, 0, text });
        };
        qsizetype i = 0;
        while (i < pattern.size()) {
            const QChar c = pattern[i];
            // Designators are tested before single letters; otherwise the m in "AM/PM" would
            // become a month or minute field.
            if (startsWith(pattern, i, QLatin1StringView("AMPM"), Qt::CaseInsensitive)) {
                tokens.push_back({ Kind::LocaleAmPm, 4, {} });
                i += 4;
            } else if (startsWith(pattern, i, QLatin1StringView("AM/PM"), Qt::CaseInsensitive)) {
                tokens.push_back({ Kind::LiteralAmPm, 5, pattern.mid(i, 2) + u'|' + pattern.mid(i + 3, 2) });
                i += 5;
            } else if (startsWith(pattern, i, QLatin1StringView("A/P"), Qt::CaseInsensitive)) {
                tokens.push_back({ Kind::LiteralAmPm, 3, pattern.mid(i, 1) + u'|' + pattern.mid(i + 2, 1) });
                i += 3;
            } else if (c == u'"') {
                const qsizetype close = pattern.indexOf(u'"', i + 1);
                // Without a closing quote the rest of the pattern is literal, and i lands past the
                // end, which stops the loop.
                const qsizetype end = close < 0 ? pattern.size() : close;
                literal(pattern.mid(i + 1, end - i - 1));
                i = end + 1;
            } else if (c == u'\\') {
                if (i + 1 < pattern.size())
                    literal(QString(pattern[i + 1]));
                i += 2;
            } else {
                const QChar lower = c.toLower();
                const qsizetype run = runLength(pattern, i);
                // Moves on by the width taken, not by the whole run, so surplus letters start
                // another field: "hhh" becomes hh and h and writes hour 7 as "077".
                auto take = [&](Kind kind, qsizetype width) {
                    tokens.push_back({ kind, static_cast<int>(width), {} });
                    i += width;
                };
                if (lower == u'h')
                    take(Kind::Hour, std::min<qsizetype>(run, 2));
                else if (lower == u'n')
                    take(Kind::Minute, std::min<qsizetype>(run, 2));
                else if (lower == u's')
                    take(Kind::Second, std::min<qsizetype>(run, 2));
                else if (lower == u'm')
                    take(run >= 3 ? Kind::Month : Kind::MonthOrMinute, std::min<qsizetype>(run, 4));
                else if (lower == u'd')
                    take(Kind::Day, std::min<qsizetype>(run, 4));
                else if (lower == u'y')
                    take(Kind::Year, run >= 3 ? 4 : 2);
                else {
                    literal(QString(c));
                    ++i;
                }
            }
        }
        // m and mm mean minutes right after an hour or right before a second.
        for (std::size_t k = 0; k < tokens.size(); ++k) {
            if (tokens[k].kind != Kind::MonthOrMinute)
                continue;
            bool minute = false;
            // Looks back to the nearest field, stepping over literals. In "h:m" that is the hour,
            // so m means minutes; in "h:n:m" it is a minute field, which does not count.
            for (std::size_t back = k; back-- > 0;) {
                if (tokens[back].kind == Kind::Literal)
                    continue;
                minute = tokens[back].kind == Kind::Hour;
                break;
            }
            // Skipped once an hour was found. In "d/m/yy" neither neighbour fits, so m stays a
            // month.
            for (std::size_t ahead = k + 1; !minute && ahead < tokens.size(); ++ahead) {
                if (tokens[ahead].kind == Kind::Literal)
                    continue;
                minute = tokens[ahead].kind == Kind::Second;
                break;
            }
            tokens[k].kind = minute ? Kind::Minute : Kind::Month;
        }
        return tokens;
    }

    // Appends value with a leading zero from width 2 on: 7 gives "7" at width 1 and "07" at width
    // 2.
    void appendNumber(QString& out, int value, int width)
    {
        // The usual one or two digits without a string of their own.
        if (value >= 0 && value < 100) {
            if (value >= 10 || width >= 2)
                out += QChar(u'0' + value / 10);
            out += QChar(u'0' + value % 10);
            return;
        }
        out += width >= 2 ? QString::number(value).rightJustified(2, u'0') : QString::number(value);
    }

    QString formatTokens(
        const QDate& date, const QTime& time, const std::vector<Token>& tokens, const LocaleTexts& texts)
    {
        // Settled before writing, because the designator may follow the hour it affects, as in
        // "h:nn AMPM".
        bool twelveHour = false;
        for (const Token& token : tokens)
            twelveHour = twelveHour || token.kind == Kind::LocaleAmPm || token.kind == Kind::LiteralAmPm;

        const bool morning = time.hour() < 12;
        QString out;
        out.reserve(static_cast<qsizetype>(tokens.size()) * 2 + 16);
        for (const Token& token : tokens) {
            switch (token.kind) {
            case Kind::Literal:
                out += token.text;
                break;
            case Kind::Hour: {
                int hour = time.hour();
                if (twelveHour) {
                    // 19 becomes 7, while 0 and 12 both become 0 and are then shown as 12.
                    hour %= 12;
                    if (hour == 0)
                        hour = 12;
                }
                appendNumber(out, hour, token.width);
                break;
            }
            case Kind::Minute:
                appendNumber(out, time.minute(), token.width);
                break;
            case Kind::Second:
                appendNumber(out, time.second(), token.width);
                break;
            case Kind::Day:
                if (token.width <= 2)
                    appendNumber(out, date.day(), token.width);
                else
                    out += texts.locale.dayName(
                        date.dayOfWeek(), token.width == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
                break;
            case Kind::MonthOrMinute:
            case Kind::Month:
                if (token.width <= 2)
                    appendNumber(out, date.month(), token.width);
                else
                    out += texts.locale.monthName(
                        date.month(), token.width == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
                break;
            case Kind::Year:
                if (token.width == 2)
                    appendNumber(out, date.year() % 100, 2);
                else
                    out += QString::number(date.year());
                break;
            case Kind::LocaleAmPm:
                out += morning ? texts.amDesignator : texts.pmDesignator;
                break;
            case Kind::LiteralAmPm:
                // Takes the part before the bar in the morning, the one after it from noon on:
                // "a|p" gives "p" at 12:00.
                out += token.text.section(u'|', morning ? 0 : 1, morning ? 0 : 1);
                break;
            }
        }
        return out;
    }

    QString longTime(const QTime& time, const LocaleTexts& texts)
    {
        // One designator is enough for the twelve-hour form. 19:05:09 reads "7:05:09 PM" with the
        // default texts and "19:05:09" when both are empty. The empty date passed below is not
        // read, as these patterns have no date fields.
        const bool hasDesignators = !texts.amDesignator.isEmpty() || !texts.pmDesignator.isEmpty();
        return formatTokens({}, time,
            tokenise(hasDesignators ? QStringLiteral("h:nn:ss AMPM") : QStringLiteral("hh:nn:ss")), texts);
    }

    // Takes the pattern as a name, ignoring case and surrounding blanks, and returns nothing if it
    // is none. Whether there is a result depends on the pattern alone, which FormatCache::read
    // relies on.
    std::optional<QString> namedFormat(
        const QDate& date, const QTime& time, const QString& pattern, const LocaleTexts& texts)
    {
        const QStringView name = QStringView(pattern).trimmed();
        const auto is
            = [&](QLatin1StringView named) { return name.compare(named, Qt::CaseInsensitive) == 0; };
        if (is(QLatin1StringView("short date")))
            return ShortDate(date, texts);
        if (is(QLatin1StringView("long date")))
            return texts.locale.toString(date, QLocale::LongFormat);
        if (is(QLatin1StringView("long time")))
            return longTime(time, texts);
        if (is(QLatin1StringView("short time")))
            return formatTokens(date, time, tokenise(QStringLiteral("hh:nn")), texts);
        if (is(QLatin1StringView("general date"))) {
            // Midnight cannot be told from a date given without a time, so the date stands alone.
            if (time == QTime(0, 0))
                return ShortDate(date, texts);
            return ShortDate(date, texts) + u' ' + longTime(time, texts);
        }
        return std::nullopt;
    }

    QString formatMoment(
        const QDate& date, const QTime& time, const QString& pattern, const LocaleTexts& texts)
    {
        // Names come first, since "Short Date" read as tokens would turn its s, h and d into
        // fields.
        if (auto named = namedFormat(date, time, pattern, texts))
            return *named;
        return formatTokens(date, time, tokenise(pattern), texts);
    }

    // A time alone stands on the runtime's day zero, 30 December 1899.
    QDate dayZero() { return QDate(1899, 12, 30); }

}

QString Format(const QDateTime& moment, const QString& pattern, const LocaleTexts& texts)
{
    return formatMoment(moment.date(), moment.time(), pattern, texts);
}

QString Format(const QTime& time, const QString& pattern, const LocaleTexts& texts)
{
    return formatMoment(dayZero(), time, pattern, texts);
}

QString Format(const QDate& date, const QString& pattern, const LocaleTexts& texts)
{
    return formatMoment(date, QTime(0, 0), pattern, texts);
}

// One pattern as read, found again by its exact text, so "hh:nn" and "HH:NN" take two places. A
// named format leaves tokens empty.
struct FormatCache::Pattern {
    QString text;
    bool named = false; // formatted afresh each time
    std::vector<Token> tokens;
};

// Defined here, after Pattern, because destroying the vector needs the complete type.
FormatCache::FormatCache() = default;
FormatCache::~FormatCache() = default;

// Returns the entry for the pattern, reading it on a miss. The next miss may move or overwrite
// entries, so the reference must not be kept across calls.
const FormatCache::Pattern& FormatCache::read(const QString& pattern)
{
    for (const Pattern& kept : m_patterns) {
        if (kept.text == pattern)
            return kept;
    }
    Pattern read { pattern, namedFormat(dayZero(), QTime(0, 0), pattern, LocaleTexts {}).has_value(), {} };
    if (!read.named)
        read.tokens = tokenise(pattern);
    if (m_patterns.size() < kept) {
        m_patterns.push_back(std::move(read));
        return m_patterns.back();
    }
    // Places are reused in turn: the fifth different pattern replaces the first, the sixth the
    // second. A hit does not change the turn, so even a pattern in constant use can be replaced
    // and read again.
    Pattern& replaced = m_patterns[m_next];
    m_next = (m_next + 1) % kept;
    replaced = std::move(read);
    return replaced;
}

QString FormatCache::format(const QDateTime& moment, const QString& pattern, const LocaleTexts& texts)
{
    const Pattern& read = this->read(pattern);
    // Named formats depend on the locale texts and the time for their layout, so they have no
    // tokens to reuse.
    if (read.named)
        return formatMoment(moment.date(), moment.time(), pattern, texts);
    return formatTokens(moment.date(), moment.time(), read.tokens, texts);
}

QString FormatCache::format(const QTime& time, const QString& pattern, const LocaleTexts& texts)
{
    const Pattern& read = this->read(pattern);
    if (read.named)
        return formatMoment(dayZero(), time, pattern, texts);
    return formatTokens(dayZero(), time, read.tokens, texts);
}

QString ShortDate(const QDate& date, const LocaleTexts& texts)
{
    return texts.locale.toString(date, QLocale::ShortFormat);
}

std::optional<QTime> TimeValue(const QString& text, const LocaleTexts& texts)
{
    // Compiled once. The groups are hour, minute, second and whatever follows. A third digit falls
    // into the last group: "12:345" gives minute 34 and designator "5", which is refused below.
    static const QRegularExpression shape(
        QStringLiteral(R"(^\s*(\d{1,2})(?:\s*:\s*(\d{1,2}))?(?:\s*:\s*(\d{1,2}))?\s*(\S.*?)?\s*$)"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int hour = match.captured(1).toInt();
    const bool hasMinute = match.hasCaptured(2) && !match.captured(2).isEmpty();
    const int minute = hasMinute ? match.captured(2).toInt() : 0;
    const int second = match.hasCaptured(3) && !match.captured(3).isEmpty() ? match.captured(3).toInt() : 0;
    const QString designator = match.captured(4);

    auto is = [&](const QString& word) {
        return !word.isEmpty() && designator.compare(word, Qt::CaseInsensitive) == 0;
    };
    int hour24 = hour;
    if (designator.isEmpty()) {
        if (!hasMinute || hour > 23) // a lone number is not a time
            return std::nullopt;
    } else {
        const bool am = is(QStringLiteral("AM")) || is(QStringLiteral("A")) || is(texts.amDesignator);
        const bool pm = is(QStringLiteral("PM")) || is(QStringLiteral("P")) || is(texts.pmDesignator);
        // Both are false when no word matched, and both true when a text fits either half of the
        // day; neither case tells which half is meant.
        if (am == pm || hour > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 before the afternoon's 12 is added: 12 AM is 0, 12 PM is
        // 12, 7 PM is 19.
        hour24 = (hour % 12) + (pm ? 12 : 0);
    }
    if (minute > 59 || second > 59)
        return std::nullopt;
    return QTime(hour24, minute, second);
}

}
