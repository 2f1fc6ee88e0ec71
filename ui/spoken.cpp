#include "spoken.h"

using namespace Qt::Literals::StringLiterals;

namespace reader {

QString spoken(const QString &shown)
{
    QString t = shown.trimmed();
    if (t.size() > 1 && t.front() == u'-' && t.at(1).isDigit())
        t.front() = QChar(0x2212);
    return t;
}

static bool isnumber(const QString &t)
{
    const QString s = t.trimmed();
    return !s.isEmpty() && (s.front().isDigit() || (s.size() > 1 && s.front() == u'-' && s.at(1).isDigit()));
}

QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(u' ');
}

QString cellname(const QString &header, const QString &shown)
{
    return joined({header, spoken(shown)});
}

QString pointsname(const QString &shown)
{
    return isnumber(shown) ? u"点数 "_s + spoken(shown) : u"点数"_s;
}

QString scorename(const QString &shown)
{
    return isnumber(shown) ? u"得点 "_s + spoken(shown) : shown;
}

QString markname(int i, const QString &shown)
{
    QString state = u"まだ"_s;
    if (shown == u"○")
        state = u"○ 正解"_s;
    else if (shown == u"×")
        state = u"× 不正解"_s;
    return QString::number(i + 1) + u"問目 "_s + state;
}

QString rankname(const QString &rank, const QString &name, const QString &score)
{
    return joined({spoken(rank) + u"位"_s, name.trimmed(), isnumber(score) ? spoken(score) + u"点"_s : QString()});
}

} // namespace reader
