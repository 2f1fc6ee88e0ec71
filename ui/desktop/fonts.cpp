#include "fonts.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QFontMetrics>

#include <algorithm>

std::jthread readfontconfig()
{
    return std::jthread([] { FcInit(); });
}

QStringList gothicfamilies()
{
    static const QStringList families = [] {
        const QStringList wanted{QStringLiteral(u"ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                                 QStringLiteral("IPAPGothic")};
        for (const QString &name : wanted)
            if (QFontDatabase::hasFamily(name))
                return QStringList{name};
        // None of them: only then is the list of Japanese faces worth reading.
        const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
        for (const QString &hint : {QStringLiteral("PGothic"), QStringLiteral("Gothic"),
                                    QStringLiteral(u"ゴシック"), QStringLiteral("Sans")}) {
            for (const QString &name : japanese) {
                if (name.contains(hint, Qt::CaseInsensitive))
                    return QStringList{name};
            }
        }
        return wanted;
    }();
    return families;
}

// The faces named first hold every character the windows show, so a font
// of theirs needs no search for fallback faces.
static bool complete(const QStringList &families)
{
    static const QStringList known{QStringLiteral(u"ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                                   QStringLiteral("IPAPGothic")};
    return families.size() == 1 && known.contains(families.first());
}

static QFont sized(const QStringList &families, double points, bool bold)
{
    QFont f;
    f.setFamilies(families);
    f.setStyleHint(QFont::SansSerif, complete(families) ? QFont::NoFontMerging : QFont::PreferDefault);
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

QFont fittedcentred(const QFont &base, const QString &text, int width, int margin)
{
    const auto fits = [&](const QFont &f) {
        const QFontMetrics m(f);
        const QRect ink = m.tightBoundingRect(text); // from the pen's start
        const qreal start = (width - m.horizontalAdvance(text)) / 2.0;
        return ink.isEmpty() || (start + ink.left() >= margin && start + ink.right() + 1 <= width - margin);
    };
    if (fits(base))
        return base;
    // The widest stretch (a whole percentage) that fits: fit only grows
    // narrower with the stretch, give or take a pixel of hinting.
    QFont f = base;
    int lo = 50, hi = 99;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        f.setStretch(mid);
        if (fits(f))
            lo = mid;
        else
            hi = mid - 1;
    }
    f.setStretch(lo);
    return f;
}
