#include "fonts.h"

#include <QFontDatabase>

QStringList gothicfamilies()
{
    static const QStringList families = [] {
        QStringList wanted{QStringLiteral(u"ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                           QStringLiteral("IPAPGothic")};
        for (const QString &name : wanted)
            if (QFontDatabase::hasFamily(name))
                return wanted;
        // None of them: only then is the list of Japanese faces worth reading.
        const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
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

QFont gothicdigits(double points, bool bold)
{
    QStringList families = gothicfamilies();
    families.replace(families.indexOf(QStringLiteral("IPAPGothic")), QStringLiteral("IPAGothic"));
    return sized(families, points, bold);
}
