// One file of the store and how the lists follow from all of them: whole
// files only, and only what a game could make; the replay order that keeps
// ties across clocks and that no forged counter changes for others; resets
// that count and clear everything that did not read them; and which files
// may go without changing any list, once what lets them go has stood a day.

#include "rankentry.h"
#include "rankfakes.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <limits>

using namespace fixture;
using rankentry::entry;

namespace {

constexpr quint64 topcounter = std::numeric_limits<quint64>::max();
constexpr uid_t pupil = 61001;
constexpr uid_t classmate = 61002;
// "Now" for removals: every file below was made at 0 unless it says.
constexpr qint64 later = 2 * rankentry::settled;

// Files come to be in the order they are made here.
qint64 clock = 0;

entry commit(quint64 counter, const char *file, int range, int score, const char (&name)[11], bool trusted = true)
{
    entry e;
    e.changed = ++clock;
    e.what = rankentry::commitkind;
    e.counter = counter;
    e.file = QString::fromLatin1(file);
    e.range = range;
    e.score = i16(score);
    e.name = field(name);
    e.trusted = trusted;
    return e;
}

entry reset(quint64 counter, const char *file, const char *after = "", uid_t owner = 0)
{
    entry e;
    e.what = rankentry::resetkind;
    e.counter = counter;
    e.file = QString::fromLatin1(file);
    e.after = QString::fromLatin1(after);
    e.owner = owner;
    e.trusted = true;
    return e;
}

entry by(entry e, uid_t owner, const char *after = "")
{
    e.owner = owner;
    e.after = QString::fromLatin1(after);
    return e;
}

// Resets count when root made them.
bool byroot(const entry &e)
{
    return e.owner == 0;
}

QStringList listof(const rankfile::records &t, int range)
{
    QStringList l;
    for (int p = 0; p < 5; ++p)
        l << rankfile::decodename(t[5 * range + p].name).trimmed() + u':' + QString::number(t[5 * range + p].score);
    return l;
}

rankfile::records blanks()
{
    rankfile::records t;
    t.fill(rankfile::blank());
    return t;
}

// A commit as a game of owner makes it after reading all: its place from
// next().
entry played(std::vector<entry> &all, const char *file, int score, const char (&name)[11], uid_t owner)
{
    const rankentry::position at = rankentry::next(all, byroot);
    entry e = by(commit(at.counter, file, 0, score, name), owner, "");
    e.after = at.after;
    all.push_back(e);
    return e;
}

} // namespace

class rankentrytest : public QObject {
    Q_OBJECT

private slots:
    // Every kind goes through its bytes and back; the base keeps its name
    // fields byte for byte, zero bytes included.
    void anEntryReadsBackAsItWasWritten()
    {
        const entry c = commit(7, "00000000001.000002.3.00000000000000ab.pc1.e", 2, 35, "\x82\xbd\x82\xeb\x82\xa4    ");
        const auto back = rankentry::decode(rankentry::encode(c), c.file);
        QVERIFY(back);
        QCOMPARE(back->what, rankentry::commitkind);
        QCOMPARE(back->counter, quint64(7));
        QCOMPARE(back->range, 2);
        QCOMPARE(back->score, i16(35));
        QCOMPARE(back->name, c.name);

        entry b;
        b.what = rankentry::basekind;
        b.file = QStringLiteral("base");
        b.base = rankfile::parse(earlierfile(blanktail()));
        const auto base = rankentry::decode(rankentry::encode(b), b.file);
        QVERIFY(base);
        for (int s = 0; s < rankfile::readslots; ++s)
            QCOMPARE(record(base->base[s].name, base->base[s].score), recordof(earlierfile(blanktail()), s + 1));

        entry r = reset(9, "x.r", "w.r");
        const auto rb = rankentry::decode(rankentry::encode(r), r.file);
        QVERIFY(rb);
        QCOMPARE(rb->what, rankentry::resetkind);
        QCOMPARE(rb->counter, quint64(9));
        QCOMPARE(rb->after, QStringLiteral("w.r"));
        QVERIFY(!rb->earlier);

        entry s = reset(10, "y.s", "x.r");
        s.what = rankentry::restorekind;
        s.base = b.base;
        const auto sb = rankentry::decode(rankentry::encode(s), s.file);
        QVERIFY(sb);
        QCOMPARE(sb->what, rankentry::restorekind);
        QCOMPARE(sb->after, QStringLiteral("x.r"));
        for (int slot = 0; slot < rankfile::readslots; ++slot)
            QCOMPARE(record(sb->base[slot].name, sb->base[slot].score), recordof(earlierfile(blanktail()), slot + 1));
    }

    // Files the earlier layout wrote, byte by byte: a commit ending after its
    // name field and a reset ending after its own name still count, as
    // written before any reset of this layout.
    void theEarlierLayoutsFilesStillCount()
    {
        auto sealed = [](QByteArray b) {
            const quint32 n = quint32(b.size());
            b.append(char(n & 0xff)).append(char(n >> 8 & 0xff)).append(char(n >> 16)).append(char(n >> 24));
            return b + QCryptographicHash::hash(b, QCryptographicHash::Sha256);
        };
        QByteArray c = QByteArrayLiteral("TOVAKENTE\0\0\0") + QByteArray("\x05\0\0\0\0\0\0\0", 8)
                       + QByteArray("\x03\0", 2) + "a.e" + QByteArray("\x01\x28\0", 3) + "Ken       ";
        const auto e = rankentry::decode(sealed(c), QStringLiteral("a.e"));
        QVERIFY(e);
        QVERIFY(e->earlier);
        QCOMPARE(e->counter, quint64(5));
        QCOMPARE(e->range, 1);
        QCOMPARE(e->score, i16(40));
        const QByteArray r = QByteArrayLiteral("TOVAKENTR\0\0\0") + QByteArray("\x07\0\0\0\0\0\0\0", 8)
                             + QByteArray("\x03\0", 2) + "b.r";
        const auto rr = rankentry::decode(sealed(r), QStringLiteral("b.r"));
        QVERIFY(rr);
        QVERIFY(rr->earlier);

        // Earlier-layout resets go by counter; a reset of this layout
        // clears them all, whatever their counters.
        std::vector<entry> all{*e, *rr};
        all[0].range = 0;
        entry after = commit(9, "c.e", 0, 30, "Aya       ");
        after.earlier = true;
        all.push_back(after);
        QCOMPARE(listof(rankentry::merge(blanks(), all, byroot), 0),
                 (QStringList{"Aya:30", ":0", ":0", ":0", ":0"}));
        all.push_back(reset(1, "d.r", "b.r"));
        QCOMPARE(listof(rankentry::merge(blanks(), all, byroot), 0), (QStringList{":0", ":0", ":0", ":0", ":0"}));
    }

    // Only what a game could have made counts: a score outside 0..50, a
    // range outside 0..3 or a control byte in the name makes the file no
    // entry at all. Found lists (the base, a restore) keep every record a
    // game could have left, zero bytes of names never written included.
    void onlyWhatAGameCouldMakeCounts_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("score");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("counts");
        QTest::newRow("50") << 0 << 50 << QByteArray("Top       ") << true;
        QTest::newRow("0") << 0 << 0 << QByteArray("Zero      ") << true;
        QTest::newRow("51") << 0 << 51 << QByteArray("Over      ") << false;
        QTest::newRow("-5") << 0 << -5 << QByteArray("Under     ") << false;
        QTest::newRow("32767") << 0 << 32767 << QByteArray("Max       ") << false;
        QTest::newRow("range 4") << 4 << 30 << QByteArray("Range     ") << false;
        QTest::newRow("an escape sequence") << 0 << 30 << QByteArray("\x1b]0;x\x07   ") << false;
        QTest::newRow("a newline") << 0 << 30 << QByteArray("a\nb       ") << false;
        QTest::newRow("a zero byte") << 0 << 30 << QByteArray("ab\0cdefgh", 10) << false;
        QTest::newRow("DEL") << 0 << 30 << QByteArray("ab\x7f      ") << false;
        QTest::newRow("Shift_JIS") << 0 << 30 << QByteArray("\x82\xbd\x82\xeb\x82\xa4    ") << true;
    }
    void onlyWhatAGameCouldMakeCounts()
    {
        QFETCH(int, range);
        QFETCH(int, score);
        QFETCH(QByteArray, name);
        QFETCH(bool, counts);
        entry e;
        e.file = QStringLiteral("1.e");
        e.range = range;
        e.score = i16(score);
        e.name = name;
        QCOMPARE(bool(rankentry::decode(rankentry::encode(e), e.file)), counts);

        rankfile::records found = rankfile::parse(earlierfile(blanktail()));
        found[3] = {name.leftJustified(10, ' ', true), i16(score)};
        const rankfile::records sane = rankentry::sane(found);
        for (int slot : {0, 5, 9, 19, 20})
            QCOMPARE(record(sane[slot].name, sane[slot].score), recordof(earlierfile(blanktail()), slot + 1));
        if (score < 0 || score > 50) {
            QCOMPARE(record(sane[3].name, sane[3].score), record(QByteArray(10, '\0'), 0));
        } else {
            QVERIFY(rankentry::printable(sane[3].name.left(sane[3].name.indexOf('\0') < 0 ? 10 : sane[3].name.indexOf('\0'))));
            QCOMPARE(sane[3].score, i16(score));
            QCOMPARE(sane[3].name.size(), 10);
        }
    }

    // A file cut off at any byte, with any byte changed, or read under a name
    // that is not its own (a hard link or a copy a pupil made) is no entry.
    void aTornChangedOrRenamedFileIsNoEntry()
    {
        const entry c = commit(3, "a.e", 0, 40, "Ken       ");
        const QByteArray bytes = rankentry::encode(c);
        for (int n = 0; n < bytes.size(); ++n)
            QVERIFY2(!rankentry::decode(bytes.left(n), c.file), qPrintable(QStringLiteral("cut at %1").arg(n)));
        for (int i = 0; i < bytes.size(); ++i) {
            QByteArray changed = bytes;
            changed[i] = char(changed[i] ^ 0x20);
            QVERIFY2(!rankentry::decode(changed, c.file), qPrintable(QStringLiteral("byte %1").arg(i)));
        }
        QVERIFY(!rankentry::decode(bytes, QStringLiteral("b.e")));
        QVERIFY(!rankentry::decode(bytes + "x", c.file));
        QVERIFY(rankentry::decode(bytes, c.file));
    }

    // Replay order: a commit's counter is above all it saw, so it comes later
    // whatever its name (its time) says; commits that did not see each other
    // (equal counters) go by name, which begins with the time. An equal score
    // replayed later stands above the earlier one.
    void tiesFollowTheCountersNotTheClocks_data()
    {
        QTest::addColumn<QList<int>>("counters"); // of commits A, B, C, all 30 in range 1
        QTest::addColumn<QStringList>("list");
        // Names: A's clock says 3, B's 1, C's 2 (clocks apart).
        QTest::newRow("each saw the one before") << QList<int>{1, 2, 3}
                                                 << QStringList{"C:30", "B:30", "A:30", ":0", ":0"};
        QTest::newRow("A saw the other two") << QList<int>{3, 1, 2} << QStringList{"A:30", "C:30", "B:30", ":0", ":0"};
        QTest::newRow("none saw another: by name") << QList<int>{1, 1, 1}
                                                   << QStringList{"A:30", "C:30", "B:30", ":0", ":0"};
    }
    void tiesFollowTheCountersNotTheClocks()
    {
        QFETCH(QList<int>, counters);
        QFETCH(QStringList, list);
        std::vector<entry> all{commit(counters[0], "3.a.e", 1, 30, "A         "),
                               commit(counters[1], "1.b.e", 1, 30, "B         "),
                               commit(counters[2], "2.c.e", 1, 30, "C         ")};
        // Each came to be after the ones it saw.
        for (entry &e : all)
            e.changed = qint64(e.counter);
        // Listing order must not matter.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(listof(rankentry::merge(blanks(), all, byroot), 1), list);
            std::rotate(all.begin(), all.begin() + 1, all.end());
        }
        QCOMPARE(rankentry::next(all, byroot).counter,
                 quint64(*std::max_element(counters.begin(), counters.end()) + 1));
    }

    // A reset blanks the four lists (ten spaces and 0, record 21 stays) and
    // everything that did not read it, whatever its counter: what read it
    // stands. A reset by an account that may not reset counts for nothing,
    // and so does whatever names it.
    void aResetBlanksWhatDidNotReadIt_data()
    {
        QTest::addColumn<QString>("bafter");   // the reset B read, if any
        QTest::addColumn<qulonglong>("bcounter");
        QTest::addColumn<int>("resetowner");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("B read it") << "0.z.r" << 1ULL << 0 << QStringList{"B:20", ":0", ":0", ":0", ":0"};
        QTest::newRow("B did not") << "" << 3ULL << 0 << QStringList{":0", ":0", ":0", ":0", ":0"};
        QTest::newRow("B did not, with the top counter")
            << "" << qulonglong(topcounter) << 0 << QStringList{":0", ":0", ":0", ":0", ":0"};
        QTest::newRow("B names a reset that is not there")
            << "9.q.r" << qulonglong(topcounter) << 0 << QStringList{":0", ":0", ":0", ":0", ":0"};
        // Range 1 of the earlier file: Ken 44, たろう 39, ABCDEFGHI 20 and blanks.
        QTest::newRow("a pupil's reset") << "" << 3ULL << int(pupil)
                                         << QStringList{"Ken:44", "たろう:39", "A:30", "B:20", "ABCDEFGHI:20"};
        QTest::newRow("B names a pupil's reset") << "0.z.r" << 3ULL << int(pupil)
                                                 << QStringList{"Ken:44", "たろう:39", "A:30", "B:20", "ABCDEFGHI:20"};
    }
    void aResetBlanksWhatDidNotReadIt()
    {
        QFETCH(QString, bafter);
        QFETCH(qulonglong, bcounter);
        QFETCH(int, resetowner);
        QFETCH(QStringList, list);
        entry b = by(commit(bcounter, "2.b.e", 1, 20, "B         "), classmate);
        b.after = bafter;
        const std::vector<entry> all{by(commit(1, "1.a.e", 1, 30, "A         "), classmate), b,
                                     reset(1, "0.z.r", "", uid_t(resetowner))};
        const auto found = rankfile::parse(earlierfile(blanktail()));
        const auto t = rankentry::merge(found, all, byroot);
        QCOMPARE(listof(t, 1), list);
        for (int s : {0, 4, 10, 19})
            QCOMPARE(t[s].name, resetowner == 0 ? (s == 5 && !list[0].startsWith(u':') ? b.name : spaces()) : found[s].name);
        QCOMPARE(record(t[20].name, t[20].score), recordof(earlierfile(blanktail()), 21));
    }

    // A pupil's file with the top counter: the teacher's reset clears it, and
    // so does the next reset, after which the pupil forged again; the
    // classmates' games in between keep their order, each later equal score
    // above the earlier ones, whatever the pupil wrote.
    void aForgedCounterNeverOutlastsAResetNorReordersHonestGames()
    {
        std::vector<entry> all;
        all.push_back(by(commit(topcounter, "5.f.e", 0, 50, "Forged    "), pupil));
        played(all, "1.a.e", 50, "A         ", classmate);
        QCOMPARE(listof(rankentry::merge(blanks(), all, byroot), 0).first(), QStringLiteral("A:50"));
        all.push_back(reset(1, "6.r", ""));
        QCOMPARE(listof(rankentry::merge(blanks(), all, byroot), 0), (QStringList{":0", ":0", ":0", ":0", ":0"}));

        // After the reset: the pupil forges again, reading it; the
        // classmates play on, clocks apart (names out of order).
        entry f = by(commit(topcounter, "0.g.e", 0, 50, "Forged2   "), pupil, "6.r");
        all.push_back(f);
        played(all, "9.b.e", 50, "B         ", classmate);
        played(all, "3.c.e", 50, "C         ", classmate + 1);
        played(all, "2.d.e", 50, "D         ", classmate);
        QCOMPARE(listof(rankentry::merge(blanks(), all, byroot), 0),
                 (QStringList{"D:50", "C:50", "B:50", "Forged2:50", ":0"}));

        const entry r2 = reset(2, "1.r", "6.r");
        all.push_back(r2);
        QCOMPARE(listof(rankentry::merge(blanks(), all, byroot), 0), (QStringList{":0", ":0", ":0", ":0", ":0"}));
        played(all, "8.e.e", 40, "E         ", classmate);
        played(all, "7.f.e", 40, "F         ", classmate + 1);
        QCOMPARE(listof(rankentry::merge(blanks(), all, byroot), 0), (QStringList{"F:40", "E:40", ":0", ":0", ":0"}));
        QCOMPARE(rankentry::next(all, byroot).after, r2.file);
    }

    // Removing what removable() names never changes the lists, whatever
    // commits come later: random histories of commits and resets, some files
    // untrusted, some landing late, checked against the replay of everything.
    void removingWhatMayGoNeverChangesAList()
    {
        QRandomGenerator random(20261224);
        for (int round = 0; round < 300; ++round) {
            std::vector<entry> all;
            std::vector<entry> kept;
            for (int n = 0; n < 60; ++n) {
                // Each game reads what is kept, or (landing late) only part
                // of it; sometimes one writes a forged counter.
                std::vector<entry> read = kept;
                if (random.bounded(6) == 0 && !read.empty())
                    read.resize(random.bounded(int(read.size())));
                const rankentry::position at = rankentry::next(read, byroot);
                const uid_t owner = uid_t(random.bounded(3) == 0 ? 0 : pupil + random.bounded(3));
                entry e;
                if (random.bounded(25) == 0) {
                    e = reset(at.reset, "", "", random.bounded(3) == 0 ? pupil : 0);
                    e.file = QStringLiteral("%1.r").arg(n, 4, 10, QLatin1Char('0'));
                } else {
                    e = commit(at.counter, "", random.bounded(2), int(random.bounded(8)) * 5, "x         ",
                               random.bounded(5) != 0);
                    e.file = QStringLiteral("%1.%2.e").arg(n, 4, 10, QLatin1Char('0')).arg(random.bounded(1000));
                    e.owner = owner;
                    if (random.bounded(20) == 0)
                        e.counter = topcounter - random.bounded(3);
                }
                e.after = at.after;
                // Made at n hours; now is a day and a half after the start.
                e.made = qint64(n) * 3600;
                e.changed = n + 1;
                all.push_back(e);
                kept.push_back(e);
                const auto gone = rankentry::removable(kept, byroot, 60 * 3600);
                for (const QString &g : gone) {
                    const auto w = std::find_if(kept.begin(), kept.end(), [&](const entry &k) { return k.file == g; });
                    QVERIFY(w != kept.end());
                }
                std::erase_if(kept, [&](const entry &k) {
                    return std::find(gone.begin(), gone.end(), k.file) != gone.end();
                });
                const auto full = rankentry::merge(blanks(), all, byroot);
                const auto left = rankentry::merge(blanks(), kept, byroot);
                for (int s = 0; s < 20; ++s)
                    QVERIFY2(full[s].score == left[s].score && full[s].name == left[s].name,
                             qPrintable(QStringLiteral("round %1, commit %2, slot %3").arg(round).arg(n).arg(s)));
            }
        }
    }

    // Only trusted files serve as the five above: a pupil could remove his
    // own later. Only later ones serve: an earlier higher score may be
    // blanked by a late reset that leaves the lower one standing. Another
    // account's must have stood a day (a client caching writes may not have
    // sent them yet); the account's own only a few minutes, since only it
    // could lose.
    void aCommitGoesOnlyBelowFiveBetterTrustedOnes_data()
    {
        QTest::addColumn<int>("untrusted"); // how many of the five better
        QTest::addColumn<qint64>("made");   // of the last of the five
        QTest::addColumn<uid_t>("owner");   // of the five; the low one is the pupil's
        QTest::addColumn<bool>("goes");
        QTest::newRow("five trusted") << 0 << qint64(0) << uid_t(0) << true;
        QTest::newRow("one of them a classmate's") << 1 << qint64(0) << uid_t(0) << false;
        QTest::newRow("the last one not yet a day old") << 0 << later - rankentry::settled + 1 << uid_t(0) << false;
        QTest::newRow("the last one a day old") << 0 << later - rankentry::settled << uid_t(0) << true;
        QTest::newRow("the pupil's own, the last a minute old") << 0 << later - 60 << pupil << false;
        QTest::newRow("the pupil's own, the last five minutes old") << 0 << later - rankentry::ownsettled << pupil << true;
    }
    void aCommitGoesOnlyBelowFiveBetterTrustedOnes()
    {
        QFETCH(int, untrusted);
        QFETCH(qint64, made);
        QFETCH(uid_t, owner);
        QFETCH(bool, goes);
        std::vector<entry> all{by(commit(1, "1.e", 0, 10, "Low       "), pupil)};
        for (int i = 0; i < 5; ++i)
            all.push_back(by(commit(2 + i, qPrintable(QStringLiteral("%1.e").arg(2 + i)), 0, 20, "Hi        ", i >= untrusted),
                             owner));
        all.back().made = made;
        // Later and equal counts: "Old" has "Low" above it too. A low score
        // after the five higher ones and one in another range stay.
        all.push_back(commit(0, "0.e", 0, 10, "Old       "));
        all.push_back(commit(8, "8.e", 0, 5, "Last      "));
        all.push_back(commit(9, "9.e", 1, 50, "Other     "));
        const auto gone = rankentry::removable(all, byroot, later);
        auto has = [&](const char *f) { return std::find(gone.begin(), gone.end(), QString::fromLatin1(f)) != gone.end(); };
        QCOMPARE(has("1.e"), goes);
        QVERIFY(has("0.e"));
        QVERIFY(!has("8.e"));
        QVERIFY(!has("9.e"));
    }

    // What a reset that counts blanked may go once the reset has stood a
    // day, and so may an older reset; a reset that does not count keeps
    // everything, and so does one that has not stood long enough.
    void whatACountingResetBlankedMayGo_data()
    {
        QTest::addColumn<qint64>("made"); // of the last reset
        QTest::addColumn<QStringList>("gone");
        QTest::newRow("a day old") << qint64(0) << QStringList{"1.e", "2.r", "3.e"};
        QTest::newRow("an hour old") << later - 3600 << QStringList{"1.e"};
    }
    void whatACountingResetBlankedMayGo()
    {
        QFETCH(qint64, made);
        QFETCH(QStringList, gone);
        std::vector<entry> all{commit(1, "1.e", 0, 10, "A         "), reset(1, "2.r"),
                               by(commit(3, "3.e", 0, 5, "B         "), 0, "2.r"), reset(2, "4.r", "2.r", pupil),
                               reset(2, "0.r", "2.r"), by(commit(4, "5.e", 0, 5, "C         "), 0, "0.r")};
        all[4].made = made;
        auto out = rankentry::removable(all, byroot, later);
        std::sort(out.begin(), out.end());
        QStringList got;
        for (const QString &g : out)
            got << g;
        QCOMPARE(got, gone);
    }
};

QTEST_APPLESS_MAIN(rankentrytest)
#include "test_rankentry.moc"
