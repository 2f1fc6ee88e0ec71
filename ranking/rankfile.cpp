#include "rankfile.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

namespace rankfile {

namespace {

const char codepage[] = "CP932";

void appendrecord(QByteArray &out, const QByteArray &name, i16 score)
{
    const QByteArray field = name.left(namesize);
    out += field;
    out.append(namesize - field.size(), ' ');
    char le[2];
    qToLittleEndian<qint16>(score, le);
    out.append(le, 2);
}

// The code points a Japanese input method on Linux types where Windows, whose
// code page the file keeps, has other ones: wave dash, minus sign, double
// vertical line, em dash, cent, pound and not sign.
char16_t windowsform(char16_t c)
{
    switch (c) {
    case u'\u301C': return u'\uFF5E';
    case u'\u2212': return u'\uFF0D';
    case u'\u2016': return u'\u2225';
    case u'\u2014': return u'\u2015';
    case u'\u00A2': return u'\uFFE0';
    case u'\u00A3': return u'\uFFE1';
    case u'\u00AC': return u'\uFFE2';
    default: return c;
    }
}

} // namespace

record blank()
{
    return {QByteArray(namesize, '\0'), 0};
}

records parse(const QByteArray &bytes)
{
    records table;
    table.fill(blank());
    for (int s = 0; s < readslots && (s + 1) * recordsize <= bytes.size(); ++s) {
        const char *r = bytes.constData() + s * recordsize;
        table[s] = {QByteArray(r, namesize), qFromLittleEndian<qint16>(r + namesize)};
    }
    return table;
}

QByteArray compose(const records &table)
{
    QByteArray content;
    content.reserve(savedslots * recordsize);
    for (int s = 0; s < savedslots; ++s)
        appendrecord(content, s < readslots ? table[s].name : QByteArray(), s < readslots ? table[s].score : i16(0));
    return content;
}

record spaced()
{
    return {QByteArray(namesize, ' '), 0};
}

int place(records &table, int range, i16 score, const QByteArray &name)
{
    if (range < 0 || range > 3)
        return -1;
    const int first = 5 * range;
    int pos = first;
    while (pos < first + 5 && table[pos].score > score)
        ++pos;
    if (pos == first + 5)
        return -1;
    for (int q = first + 3; q >= pos; --q)
        table[q + 1] = table[q];
    table[pos] = {name, score};
    return pos;
}

QByteArray encodename(const QString &name)
{
    QByteArray field;
    // One character at a time, so that a character the code page lacks turns
    // into one "?" and the cut falls between characters. Every character adds
    // at least a byte, so a long text stops after about ten rounds.
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype n = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate() ? 2 : 1;
        QStringEncoder encoder(codepage);
        const QString one = n == 1 ? QString(QChar(windowsform(name[i].unicode()))) : name.mid(i, n);
        QByteArray bytes = encoder.encode(one);
        // Qt's converter flags the character and puts its own substitute in
        // the output; a lone surrogate gives no output at all.
        if (encoder.hasError() || bytes.isEmpty())
            bytes = QByteArrayLiteral("?");
        if (field.size() + bytes.size() > namesize)
            break;
        field += bytes;
        i += n;
    }
    field.append(namesize - field.size(), ' ');
    return field;
}

QString decodename(const QByteArray &field)
{
    const qsizetype end = field.indexOf('\0');
    // A lead byte alone at the end stays in the decoder waiting for its trail
    // byte and goes with it.
    QStringDecoder decoder(codepage);
    return decoder.decode(end < 0 ? field : field.left(end));
}

QString visible(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        const bool reorders = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E
                              || u == 0x200F || u == 0x061C;
        const QChar::Category k = c.category();
        if (k == QChar::Other_Control || k == QChar::Separator_Line || k == QChar::Separator_Paragraph || reorders)
            c = QChar::ReplacementCharacter;
    }
    return out;
}

QString showname(const QByteArray &field)
{
    return visible(decodename(field));
}

} // namespace rankfile
