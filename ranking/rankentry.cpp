/*
 * Turns single commits, resets and found lists into self-checking byte strings and back, and works
 * out from a set of them both the current lists and the files no longer needed. encode and decode
 * mirror each other field by field, so a change to the layout in one must be made in the other.
 * One strict order, before, drives the replay in merge and the tests in removable, which therefore
 * have to agree on it. No state is kept between calls; each result follows from the arguments.
 */
#include "rankentry.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace rankentry {

namespace {

const QByteArray magic = QByteArrayLiteral("TOVAKENT");
constexpr qsizetype hashsize = 32;
constexpr qsizetype headsize = 8 + 4 + 8 + 2;
constexpr qsizetype commitsize = 1 + 2 + rankfile::namesize;
constexpr qsizetype basesize = rankfile::readslots * rankfile::recordsize;

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void put64(QByteArray &out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

// A commit placed above e for good: in its range, later in replay, with a
// score at least e's. An earlier higher score will not do: a reset that
// comes late (it did not see e) may fall between the two and blank it alone.
bool better(const entry &w, const entry &e)
{
    return w.range == e.range && w.score >= e.score && before(e, w);
}

} // namespace

QByteArray encode(const entry &e)
{
    QByteArray out = magic;
    out.append(char(e.what));
    out.append(3, '\0');
    put64(out, e.counter);
    const QByteArray file = e.file.toUtf8();
    put16(out, quint16(file.size()));
    out += file;
    if (e.what == commitkind) {
        out.append(char(e.range));
        // A negative score survives the cast: -1 is written as FF FF, and decode reads it back as
        // a signed 16-bit value.
        put16(out, quint16(e.score));
        // Cut, then padded, so the field is exactly 10 bytes; decode refuses a commit whose tail
        // is not 13 bytes.
        out += e.name.left(rankfile::namesize).leftJustified(rankfile::namesize, ' ');
    } else if (e.what == basekind) {
        for (const rankfile::record &r : e.base) {
            out += r.name.left(rankfile::namesize).leftJustified(rankfile::namesize, '\0');
            put16(out, quint16(r.score));
        }
    }
    // The size is taken before the field is appended. A commit with a 20-byte file name has 22 +
    // 20 + 13 = 55 here, and ends up 55 + 4 + 32 = 91 bytes long. The hash below covers the length
    // field too.
    put32(out, quint32(out.size()));
    out += QCryptographicHash::hash(out, QCryptographicHash::Sha256);
    return out;
}

std::optional<entry> decode(const QByteArray &bytes, const QString &file)
{
    // The lower bound, 58 bytes, makes the reads at fixed offsets below stay inside the buffer.
    if (bytes.size() < headsize + 4 + hashsize || bytes.size() > maxsize || !bytes.startsWith(magic))
        return std::nullopt;
    const qsizetype body = bytes.size() - hashsize - 4;
    const char *p = bytes.constData();
    if (qFromLittleEndian<quint32>(p + body) != quint32(body)
        || QCryptographicHash::hash(bytes.left(body + 4), QCryptographicHash::Sha256) != bytes.mid(body + 4))
        return std::nullopt;
    entry e;
    e.what = kind(p[8]);
    e.counter = qFromLittleEndian<quint64>(p + 12);
    const quint16 n = qFromLittleEndian<quint16>(p + 20);
    // n comes from the bytes and can be up to 65535, so it is held against body before the name is
    // read.
    if (headsize + n > body)
        return std::nullopt;
    e.file = QString::fromUtf8(p + headsize, n);
    if (e.file != file)
        return std::nullopt;
    const char *q = p + headsize + n;
    const qsizetype rest = body - headsize - n;
    switch (e.what) {
    case commitkind:
        // The size test comes first, so q[0] exists when it is read; as quint8, a byte of 0x80 or
        // more counts as above 3 instead of negative.
        if (rest != commitsize || quint8(q[0]) > 3)
            return std::nullopt;
        e.range = quint8(q[0]);
        e.score = qFromLittleEndian<qint16>(q + 1);
        e.name = QByteArray(q + 3, rankfile::namesize);
        return e;
    case basekind:
        if (rest != basesize)
            return std::nullopt;
        for (int s = 0; s < rankfile::readslots; ++s) {
            const char *r = q + s * rankfile::recordsize;
            e.base[s] = {QByteArray(r, rankfile::namesize), qFromLittleEndian<qint16>(r + rankfile::namesize)};
        }
        return e;
    case resetkind:
        if (rest != 0)
            return std::nullopt;
        return e;
    }
    // A kind byte that is none of the three ends up here.
    return std::nullopt;
}

bool before(const entry &a, const entry &b)
{
    if (a.counter != b.counter)
        return a.counter < b.counter;
    // A reset that did not see a commit of the same counter goes first: the
    // commit then stands, one of the two orders a race may end in.
    if ((a.what == resetkind) != (b.what == resetkind))
        return a.what == resetkind;
    return a.file < b.file;
}

quint64 nextcounter(const std::vector<entry> &read)
{
    quint64 top = 0;
    for (const entry &e : read)
        top = std::max(top, e.counter);
    // An empty store gives 1. At the maximum the counter stays put, since wrapping to 0 would sort
    // the new entry before all it had read.
    return top == std::numeric_limits<quint64>::max() ? top : top + 1;
}

rankfile::records merge(const rankfile::records &found, std::vector<entry> entries, const resetrule &resetok)
{
    // Sorting makes the result independent of the order in which the files were listed; entries is
    // a copy, so the caller's order stays.
    std::sort(entries.begin(), entries.end(), before);
    rankfile::records table = found;
    for (const entry &e : entries) {
        if (e.what == commitkind) {
            rankfile::place(table, e.range, e.score, e.name);
        } else if (e.what == resetkind && resetok(e)) {
            for (int s = 0; s < rankfile::resetslots; ++s)
                table[s] = rankfile::spaced();
        }
    }
    return table;
}

std::vector<QString> removable(const std::vector<entry> &entries, const resetrule &resetok)
{
    // The last reset that counts blanks everything before it.
    const entry *last = nullptr;
    for (const entry &e : entries)
        if (e.what == resetkind && resetok(e) && (!last || before(*last, e)))
            last = &e;
    std::vector<QString> gone;
    for (const entry &e : entries) {
        // The last counting reset has to stay: without it, merge would show the found list's
        // scores again.
        if (e.what == basekind || &e == last)
            continue;
        if (last && before(e, *last)) {
            gone.push_back(e.file);
            continue;
        }
        if (e.what != commitkind)
            continue;
        // Five is the length of one list. With e at 30, five later commits of 30 or more each go
        // in above it and push it to sixth place, out of the list.
        int above = 0;
        for (const entry &w : entries)
            if (w.what == commitkind && w.trusted && &w != &e && better(w, e) && ++above == 5)
                break;
        if (above == 5)
            gone.push_back(e.file);
    }
    return gone;
}

} // namespace rankentry
