/*
 * Turns the text shown in labels into two kinds of wording for a screen reader. The functions
 * ending in "name" keep the written form and pass numbers through spoken(), while those ending in
 * "said" build kana phrases, mostly through said(). Nothing here holds state. isnumber() looks for
 * an ASCII hyphen, so it must see the shown text before spoken() swaps that sign.
 */
#include "spoken.h"

using namespace Qt::Literals::StringLiterals;

namespace reader {

QString spoken(const QString &shown)
{
    QString t = shown.trimmed();
    // The size test guards at(1), so a lone "-" stays as it is.
    if (t.size() > 1 && t.front() == u'-' && t.at(1).isDigit())
        t.front() = QChar(0x2212);
    return t;
}

static bool isnumber(const QString &t)
{
    // Only the start is tested: "-2" and "1.5" pass, "×" and an empty text do not.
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
    // i counts from zero: 0 gives "1問目".
    return QString::number(i + 1) + u"問目 "_s + state;
}

QString rankname(const QString &rank, const QString &name, const QString &score)
{
    return joined({spoken(rank) + u"位"_s, name.trimmed(), isnumber(score) ? spoken(score) + u"点"_s : QString()});
}

QString said(const QString &shown)
{
    const QString t = shown.trimmed();
    if (t == u"×")
        return u"なし"_s;
    if (!isnumber(t))
        return t;
    // "-1.5" becomes "マイナス1.5", then "マイナス1てん5".
    QString words = t;
    if (words.front() == u'-')
        words = u"マイナス"_s + words.mid(1);
    return words.replace(u'.', u"てん"_s);
}

QString tablesaid(const QStringList &xrow, const QStringList &yrow)
{
    QStringList parts{u"エックス"_s};
    for (const QString &v : xrow)
        parts << said(v);
    parts << u"ワイ"_s;
    for (const QString &v : yrow)
        parts << said(v);
    // Empty cells drop out here, leaving no gap or placeholder in the sentence.
    return joined(parts);
}

QString questionsaid(int n)
{
    return u"だい%1もん"_s.arg(n);
}

QString pointssaid(const QString &shown)
{
    return isnumber(shown) ? u"のこり %1てん"_s.arg(said(shown)) : u"てんすう なし"_s;
}

QString rangesaid(const QString &shown)
{
    // Without a colon indexOf() gives -1, so mid(0) keeps the whole text.
    QString range = shown.mid(shown.indexOf(u'：') + 1);
    if (range == u"ランダム")
        return u"エックスの はんい ランダム"_s;
    // Full-width digits and signs, as the range captions are written.
    QString plain;
    for (QChar c : range) {
        // "２" is 0xFF12, two past 0xFF10, and so becomes "2".
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            plain += QChar(u'0' + (c.unicode() - 0xFF10));
        else if (c == u'－')
            plain += u"マイナス"_s;
        else if (c == u'～')
            plain += u"から"_s;
        else
            plain += c;
    }
    return u"エックスの はんい "_s + plain;
}

QString resultsaid(const QString &mark, bool answered)
{
    // Tested first, so mark is ignored when no answer was given.
    if (!answered)
        return u"じかんぎれ"_s;
    return mark == u"○" ? u"せいかい"_s : u"ふせいかい"_s;
}

} // namespace reader
