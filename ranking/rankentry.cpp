#include "rankentry.h"

#include <QCryptographicHash>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <limits>
#include <map>

namespace rankentry {

namespace {

const QByteArray magic = QByteArrayLiteral("TOVAKENT");
constexpr qsizetype hashsize = 32;
constexpr qsizetype headsize = 8 + 4 + 8 + 2;
constexpr qsizetype commitsize = 1 + 2 + rankfile::namesize;
constexpr qsizetype basesize = rankfile::readslots * rankfile::recordsize;
constexpr quint64 top = std::numeric_limits<quint64>::max();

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

void putrecords(QByteArray &out, const rankfile::records &r)
{
    for (const rankfile::record &x : r) {
        out += x.name.left(rankfile::namesize).leftJustified(rankfile::namesize, '\0');
        put16(out, quint16(x.score));
    }
}

rankfile::records getrecords(const char *q)
{
    rankfile::records r;
    for (int s = 0; s < rankfile::readslots; ++s) {
        const char *p = q + s * rankfile::recordsize;
        r[s] = {QByteArray(p, rankfile::namesize), qFromLittleEndian<qint16>(p + rankfile::namesize)};
    }
    return r;
}

quint64 plus(quint64 a, quint64 b)
{
    return a > top - b ? top : a + b;
}

// How the entries replay: the counting resets in their order, and for every
// entry the stretch between resets it belongs to (0: before the first; -1:
// none, as a base or a reset that does not count) and the counter it is
// ordered by there.
struct plan {
    std::vector<int> resets;
    std::vector<int> epoch;
    std::vector<quint64> counter;
};

plan planof(const std::vector<entry> &es, const resetrule &resetok)
{
    plan p;
    const int n = int(es.size());
    p.epoch.assign(n, -1);
    p.counter.assign(n, 0);

    // The earlier layout's resets go by their counters and come first; a
    // reset of this layout comes one after the reset it read.
    std::vector<int> earlier;
    QHash<QString, int> counting;
    for (int i = 0; i < n; ++i)
        if (isreset(es[i]) && resetok(es[i])) {
            counting.insert(es[i].file, i);
            if (es[i].earlier)
                earlier.push_back(i);
        }
    std::sort(earlier.begin(), earlier.end(), [&](int a, int b) {
        return es[a].counter != es[b].counter ? es[a].counter < es[b].counter : es[a].file < es[b].file;
    });
    // This layout's resets go by their own counters, one above the resets
    // they read (only trusted accounts' resets count, so none is forged).
    std::vector<int> later;
    for (auto it = counting.cbegin(); it != counting.cend(); ++it)
        if (!es[it.value()].earlier)
            later.push_back(it.value());
    std::sort(later.begin(), later.end(), [&](int a, int b) {
        return es[a].counter != es[b].counter ? es[a].counter < es[b].counter : es[a].file < es[b].file;
    });
    p.resets = earlier;
    p.resets.insert(p.resets.end(), later.begin(), later.end());
    const int first = int(earlier.size());
    QHash<QString, int> place;
    for (int k = 0; k < int(p.resets.size()); ++k)
        place.insert(es[p.resets[k]].file, k);

    // Each commit's stretch, and its counter as far as it is taken there.
    std::map<int, std::vector<int>> byepoch;
    for (int i = 0; i < n; ++i) {
        const entry &e = es[i];
        if (e.what != commitkind)
            continue;
        if (e.earlier) {
            // After every earlier-layout reset of a lower counter, and of an
            // equal one (which did not see it).
            int k = 0;
            while (k < first && es[p.resets[k]].counter <= e.counter)
                ++k;
            p.epoch[i] = k;
        } else {
            const auto at = place.constFind(e.after);
            p.epoch[i] = at == place.constEnd() ? 0 : at.value() + 1;
        }
        byepoch[p.epoch[i]].push_back(i);
    }
    // Walked in the order the files came to be (their change time, which
    // only the file system sets), a counter is taken no further than one
    // above what stood before it: the most an honest game could have read.
    for (auto &[k, commits] : byepoch) {
        std::sort(commits.begin(), commits.end(), [&](int a, int b) { return es[a].changed < es[b].changed; });
        quint64 before = 0;
        // Where the file system keeps no change time, counters go as written.
        std::size_t g = 0;
        for (; g < commits.size() && es[commits[g]].changed == 0; ++g) {
            p.counter[commits[g]] = es[commits[g]].counter;
            before = std::max(before, es[commits[g]].counter);
        }
        for (; g < commits.size();) {
            std::size_t h = g;
            quint64 high = before;
            while (h < commits.size() && es[commits[h]].changed == es[commits[g]].changed) {
                const int i = commits[h++];
                p.counter[i] = std::min(es[i].counter, plus(before, 1));
                high = std::max(high, p.counter[i]);
            }
            before = high;
            g = h;
        }
    }
    for (int i = 0; i < n; ++i)
        if (isreset(es[i]) && place.contains(es[i].file) && counting.value(es[i].file) == i)
            p.epoch[i] = place.value(es[i].file) + 1;
    return p;
}

// Every entry that takes part, in replay order.
std::vector<int> order(const std::vector<entry> &es, const plan &p)
{
    std::vector<int> commits;
    for (int i = 0; i < int(es.size()); ++i)
        if (es[i].what == commitkind && p.epoch[i] >= 0)
            commits.push_back(i);
    std::sort(commits.begin(), commits.end(), [&](int a, int b) {
        if (p.epoch[a] != p.epoch[b])
            return p.epoch[a] < p.epoch[b];
        if (p.counter[a] != p.counter[b])
            return p.counter[a] < p.counter[b];
        return es[a].file < es[b].file;
    });
    std::vector<int> out;
    std::size_t c = 0;
    for (int k = 0; k <= int(p.resets.size()); ++k) {
        if (k > 0)
            out.push_back(p.resets[k - 1]);
        while (c < commits.size() && p.epoch[commits[c]] == k)
            out.push_back(commits[c++]);
    }
    return out;
}

} // namespace

bool isreset(const entry &e)
{
    return e.what == resetkind || e.what == restorekind;
}

bool printable(const QByteArray &field)
{
    return std::none_of(field.begin(), field.end(), [](char c) { return quint8(c) < 0x20 || quint8(c) == 0x7f; });
}

rankfile::records sane(rankfile::records r)
{
    // Record 21 is carried along, never shown.
    for (int s = 0; s < rankfile::resetslots; ++s) {
        rankfile::record &x = r[s];
        if (x.score < 0 || x.score > topscore) {
            x = rankfile::blank();
            continue;
        }
        // Zero bytes end a name as shown; those after it never show.
        const qsizetype end = x.name.indexOf('\0');
        for (qsizetype i = 0; i < (end < 0 ? x.name.size() : end); ++i)
            if (quint8(x.name[i]) < 0x20 || quint8(x.name[i]) == 0x7f)
                x.name[i] = '?';
    }
    return r;
}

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
        put16(out, quint16(e.score));
        out += e.name.left(rankfile::namesize).leftJustified(rankfile::namesize, ' ');
    } else if (e.what == basekind) {
        putrecords(out, e.base);
    }
    if (e.what != basekind && !e.earlier) {
        const QByteArray after = e.after.toUtf8();
        put16(out, quint16(after.size()));
        out += after;
        if (e.what == restorekind)
            putrecords(out, e.base);
    }
    put32(out, quint32(out.size()));
    out += QCryptographicHash::hash(out, QCryptographicHash::Sha256);
    return out;
}

std::optional<entry> decode(const QByteArray &bytes, const QString &file)
{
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
    if (headsize + n > body)
        return std::nullopt;
    e.file = QString::fromUtf8(p + headsize, n);
    if (e.file != file)
        return std::nullopt;
    const char *q = p + headsize + n;
    qsizetype rest = body - headsize - n;
    if (e.what == basekind) {
        if (rest != basesize)
            return std::nullopt;
        e.base = getrecords(q);
        return e;
    }
    if (e.what == commitkind) {
        if (rest < commitsize)
            return std::nullopt;
        e.range = quint8(q[0]);
        e.score = qFromLittleEndian<qint16>(q + 1);
        e.name = QByteArray(q + 3, rankfile::namesize);
        if (e.range > 3 || e.score < 0 || e.score > topscore || !printable(e.name))
            return std::nullopt;
        q += commitsize;
        rest -= commitsize;
    } else if (e.what != resetkind && e.what != restorekind) {
        return std::nullopt;
    }
    if (rest == 0 && e.what != restorekind) {
        e.earlier = true;
        return e;
    }
    if (rest < 2)
        return std::nullopt;
    const quint16 m = qFromLittleEndian<quint16>(q);
    if (rest != 2 + m + (e.what == restorekind ? basesize : 0))
        return std::nullopt;
    e.after = QString::fromUtf8(q + 2, m);
    if (e.what == restorekind)
        e.base = getrecords(q + 2 + m);
    return e;
}

position next(const std::vector<entry> &read, const resetrule &resetok)
{
    const plan p = planof(read, resetok);
    position at;
    const int last = int(p.resets.size());
    if (last > 0)
        at.after = read[p.resets.back()].file;
    quint64 high = 0;
    for (int i = 0; i < int(read.size()); ++i)
        if (read[i].what == commitkind && p.epoch[i] == last)
            high = std::max(high, p.counter[i]);
    at.counter = plus(high, 1);
    for (int r : p.resets)
        if (!read[r].earlier)
            at.reset = std::max(at.reset, plus(read[r].counter, 1));
    return at;
}

rankfile::records merge(const rankfile::records &found, const std::vector<entry> &entries, const resetrule &resetok,
                        std::array<int, rankfile::readslots> *from)
{
    const plan p = planof(entries, resetok);
    rankfile::records table = found;
    std::array<int, rankfile::readslots> source;
    source.fill(-1);
    for (int i : order(entries, p)) {
        const entry &e = entries[i];
        if (e.what == commitkind) {
            const int at = rankfile::place(table, e.range, e.score, e.name);
            if (at >= 0) {
                for (int q = 5 * e.range + 3; q >= at; --q)
                    source[q + 1] = source[q];
                source[at] = i;
            }
        } else if (e.what == restorekind) {
            table = sane(e.base);
            source.fill(-1);
        } else {
            for (int s = 0; s < rankfile::resetslots; ++s) {
                table[s] = rankfile::spaced();
                source[s] = -1;
            }
        }
    }
    if (from)
        *from = source;
    return table;
}

std::vector<QString> removable(const std::vector<entry> &entries, const resetrule &resetok, qint64 now)
{
    const plan p = planof(entries, resetok);
    const std::vector<int> seq = order(entries, p);
    std::vector<int> rank(entries.size(), -1);
    for (int k = 0; k < int(seq.size()); ++k)
        rank[seq[k]] = k;
    auto stood = [&](const entry &e) { return now - e.made >= settled; };

    // The last reset that has stood long enough blanks everything before it.
    int last = -1;
    for (int k = int(p.resets.size()) - 1; k >= 0 && last < 0; --k)
        if (stood(entries[p.resets[k]]))
            last = p.resets[k];
    std::vector<QString> gone;
    for (int i = 0; i < int(entries.size()); ++i) {
        const entry &e = entries[i];
        if (e.what == basekind || i == last || rank[i] < 0)
            continue;
        if (last >= 0 && rank[i] < rank[last]) {
            gone.push_back(e.file);
            continue;
        }
        if (e.what != commitkind)
            continue;
        // One that lets it go must have stood a day, or a few minutes where
        // it is of the same account: should that account's client lose it,
        // the loss is that account's alone.
        int above = 0;
        for (int w : seq)
            if (entries[w].what == commitkind && entries[w].trusted && w != i && rank[w] > rank[i]
                && entries[w].range == e.range && entries[w].score >= e.score
                && (stood(entries[w]) || (entries[w].owner == e.owner && now - entries[w].made >= ownsettled))
                && ++above == 5)
                break;
        if (above == 5)
            gone.push_back(e.file);
    }
    return gone;
}

} // namespace rankentry
