// One file of the store and how the lists follow from all of them: whole
// files only, the replay order that keeps ties across clocks, resets that
// count, and which files may go without changing any list.

#include "rankentry.h"
#include "rankfakes.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

using namespace fixture;
using rankentry::entry;

namespace {

entry commit(quint64 counter, const char *file, int range, int score, const char (&name)[11], bool trusted = true)
{
    entry e;
    e.what = rankentry::commitkind;
    e.counter = counter;
    e.file = QString::fromLatin1(file);
    e.range = range;
    e.score = i16(score);
    e.name = field(name);
    e.trusted = trusted;
    return e;
}

entry reset(quint64 counter, const char *file, uid_t owner = 0)
{
    entry e;
    e.what = rankentry::resetkind;
    e.counter = counter;
    e.file = QString::fromLatin1(file);
    e.owner = owner;
    e.trusted = true;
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

        const entry r = reset(9, "x.r");
        const auto rb = rankentry::decode(rankentry::encode(r), r.file);
        QVERIFY(rb);
        QCOMPARE(rb->what, rankentry::resetkind);
        QCOMPARE(rb->counter, quint64(9));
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
        // Listing order must not matter.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(listof(rankentry::merge(blanks(), all, byroot), 1), list);
            std::rotate(all.begin(), all.begin() + 1, all.end());
        }
        QCOMPARE(rankentry::nextcounter(all), quint64(*std::max_element(counters.begin(), counters.end()) + 1));
    }

    // A reset blanks the four lists as replayed up to it (ten spaces and 0,
    // record 21 stays); what came after it stands. A reset by an account that
    // may not reset counts for nothing. A reset and a commit that did not see
    // each other: the commit stands.
    void aResetBlanksWhatCameBeforeItOnly_data()
    {
        QTest::addColumn<int>("resetcounter");
        QTest::addColumn<int>("resetowner");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("after both commits") << 4 << 0 << QStringList{":0", ":0", ":0", ":0", ":0"};
        QTest::newRow("between them") << 2 << 0 << QStringList{"B:20", ":0", ":0", ":0", ":0"};
        QTest::newRow("racing the second commit") << 3 << 0 << QStringList{"B:20", ":0", ":0", ":0", ":0"};
        // Range 1 of the earlier file: Ken 44, たろう 39, ABCDEFGHI 20 and blanks.
        QTest::newRow("a pupil's reset") << 4 << 61001
                                         << QStringList{"Ken:44", "たろう:39", "A:30", "B:20", "ABCDEFGHI:20"};
    }
    void aResetBlanksWhatCameBeforeItOnly()
    {
        QFETCH(int, resetcounter);
        QFETCH(int, resetowner);
        QFETCH(QStringList, list);
        const std::vector<entry> all{commit(1, "1.a.e", 1, 30, "A         "), commit(3, "2.b.e", 1, 20, "B         "),
                                     reset(resetcounter, "0.z.r", uid_t(resetowner))};
        const auto found = rankfile::parse(earlierfile(blanktail()));
        const auto t = rankentry::merge(found, all, byroot);
        QCOMPARE(listof(t, 1), list);
        for (int s : {0, 4, 10, 19})
            QCOMPARE(t[s].name, resetowner == 0 ? spaces() : found[s].name);
        QCOMPARE(record(t[20].name, t[20].score), recordof(earlierfile(blanktail()), 21));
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
            quint64 counter = 0;
            for (int n = 0; n < 60; ++n) {
                // Sometimes a commit that did not see the one before.
                if (random.bounded(4) != 0)
                    ++counter;
                const QString file = QStringLiteral("%1.%2.e").arg(n, 4, 10, QLatin1Char('0')).arg(random.bounded(1000));
                // Sometimes one that lands late: it saw only older files.
                const quint64 late = random.bounded(6) == 0 ? std::min<quint64>(counter, random.bounded(4)) : 0;
                entry e;
                if (random.bounded(25) == 0) {
                    e = reset(counter, "", random.bounded(3) == 0 ? 61001 : 0);
                    e.file = QStringLiteral("%1.r").arg(n, 4, 10, QLatin1Char('0'));
                } else {
                    e = commit(counter, "", random.bounded(2), int(random.bounded(8)) * 5, "x         ",
                               random.bounded(5) != 0);
                    e.file = file;
                }
                e.counter -= late;
                all.push_back(e);
                kept.push_back(e);
                const auto gone = rankentry::removable(kept, byroot);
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
    // blanked by a late reset that leaves the lower one standing.
    void aCommitGoesOnlyBelowFiveBetterTrustedOnes_data()
    {
        QTest::addColumn<int>("untrusted"); // how many of the five better
        QTest::addColumn<bool>("goes");
        QTest::newRow("five trusted") << 0 << true;
        QTest::newRow("one of them a classmate's") << 1 << false;
    }
    void aCommitGoesOnlyBelowFiveBetterTrustedOnes()
    {
        QFETCH(int, untrusted);
        QFETCH(bool, goes);
        std::vector<entry> all{commit(1, "1.e", 0, 10, "Low       ")};
        for (int i = 0; i < 5; ++i)
            all.push_back(commit(2 + i, qPrintable(QStringLiteral("%1.e").arg(2 + i)), 0, 20, "Hi        ", i >= untrusted));
        // Later and equal counts: "Old" has "Low" above it too. A low score
        // after the five higher ones and one in another range stay.
        all.push_back(commit(0, "0.e", 0, 10, "Old       "));
        all.push_back(commit(8, "8.e", 0, 5, "Last      "));
        all.push_back(commit(9, "9.e", 1, 50, "Other     "));
        const auto gone = rankentry::removable(all, byroot);
        auto has = [&](const char *f) { return std::find(gone.begin(), gone.end(), QString::fromLatin1(f)) != gone.end(); };
        QCOMPARE(has("1.e"), goes);
        QVERIFY(has("0.e"));
        QVERIFY(!has("8.e"));
        QVERIFY(!has("9.e"));
    }

    // What a reset that counts blanked may go, and so may an older reset;
    // a reset that does not count keeps everything.
    void whatACountingResetBlankedMayGo()
    {
        const std::vector<entry> all{commit(1, "1.e", 0, 10, "A         "), reset(2, "2.r"),
                                     commit(3, "3.e", 0, 5, "B         "), reset(4, "4.r", 61001),
                                     reset(0, "0.r")};
        auto gone = rankentry::removable(all, byroot);
        std::sort(gone.begin(), gone.end());
        QCOMPARE(gone, (std::vector<QString>{QStringLiteral("0.r"), QStringLiteral("1.e")}));
    }
};

QTEST_APPLESS_MAIN(rankentrytest)
#include "test_rankentry.moc"
