/*
 * Converts between numbers and screen text, where writing a real keeps one leading place for the
 * sign and reading skips that space, so a text made by numtext() can be read back.
 */
#include "numtext.h"

#include <QLocale>

QString numtext(double v)
{
    if (v == 0) // also -0.0, which would otherwise read "-0"
        return QStringLiteral(" 0");
    const QString digits = QString::number(std::fabs(v), 'f', QLocale::FloatingPointShortest);
    return (v < 0 ? QLatin1Char('-') : QLatin1Char(' ')) + digits;
}

QString plainnum(i16 v)
{
    return QString::number(v);
}

double readnum(const QString &t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n && t[i] == QLatin1Char(' '))
        ++i;
    const qsizetype start = i;
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    auto isdigit = [&](qsizetype k) { return k < n && t[k] >= QLatin1Char('0') && t[k] <= QLatin1Char('9'); };
    qsizetype digits = 0;
    while (isdigit(i)) {
        ++i;
        ++digits;
    }
    // A point is taken only when a digit follows or came before: ".5" reads as 0.5, "-3.5x" as
    // -3.5 and "-." as 0.
    if (i < n && t[i] == QLatin1Char('.') && isdigit(i + 1)) {
        ++i;
        while (isdigit(i)) {
            ++i;
            ++digits;
        }
    } else if (i < n && t[i] == QLatin1Char('.') && digits > 0) {
        ++i; // "5." reads as 5
    }
    if (digits == 0)
        return 0;
    bool ok = false;
    const double v = QStringView(t).mid(start, i - start).toDouble(&ok);
    return ok ? v : 0;
}

i16 readnum16(const QString &t)
{
    // "2.5" gives 2, "3.5" gives 4, and "40000" throws.
    return int16::fit(readnum(t));
}
