/*
 * Picks the Japanese Gothic families once, builds fonts from them and narrows a font to a pixel
 * width. gothic() passes the list from gothicfamilies() to sized(), while fitted() works on
 * whatever font it is given. The list is kept for the rest of the run, so a face installed later
 * goes unnoticed.
 */
#include "fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include <algorithm>

QStringList gothicfamilies()
{
    static const QStringList families = [] {
        QStringList wanted{QStringLiteral(u"ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                           QStringLiteral("IPAPGothic")};
        // One installed name is enough to return the whole list, which Qt tries in order.
        for (const QString &name : wanted)
            if (QFontDatabase::hasFamily(name))
                return wanted;
        // None of them: only then is the list of Japanese faces worth reading.
        const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
        // The hint is the outer loop, so a PGothic face wins over a plain Gothic one listed
        // earlier.
        for (const QString &hint : {QStringLiteral("PGothic"), QStringLiteral("Gothic"),
                                    QStringLiteral(u"ゴシック"), QStringLiteral("Sans")}) {
            for (const QString &name : japanese) {
                if (name.contains(hint, Qt::CaseInsensitive)) {
                    wanted << name;
                    return wanted;
                }
            }
        }
        return wanted;
    }();
    return families;
}

static QFont sized(const QStringList &families, double points, bool bold)
{
    QFont f;
    f.setFamilies(families);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont gothic(double points, bool bold)
{
    return sized(gothicfamilies(), points, bold);
}

QFont fitted(const QFont &base, const QString &text, int width)
{
    const int needs = QFontMetrics(base).horizontalAdvance(text);
    if (needs <= width || needs == 0)
        return base;
    // Text 120 wide in 100 starts at stretch 83; 300 wide starts at the floor of 50 and may still
    // be too wide.
    QFont f = base;
    // Stretch is a whole percentage; step down until the text fits, since
    // hinting keeps widths from scaling exactly with it.
    for (int stretch = std::max(50, 100 * width / needs); stretch >= 50; --stretch) {
        f.setStretch(stretch);
        if (QFontMetrics(f).horizontalAdvance(text) <= width)
            break;
    }
    return f;
}
