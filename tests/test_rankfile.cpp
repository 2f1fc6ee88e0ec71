// The ranking file's format: records of 12 bytes, names in code page 932,
// the 900 bytes a save writes and the rule that places a score. No file is
// touched here; the store's own tests are in test_rankstore.cpp.

#include "rankfakes.h"
#include "rankfile.h"

#include <QTest>

using namespace fixture;

namespace {

} // namespace

// Checks the rankfile functions on byte arrays and strings held in memory. parse turns file bytes
// into a table of slots, compose turns such a table back into the bytes to save, and place changes
// the table in between. The name functions convert between the stored ten bytes and text, or make
// text fit to show. A test slot with a _data partner runs once per row of the table that partner
// fills, fetching columns by name. Rows share no state, since each run builds its own input.
class rankfiletest : public QObject {
    Q_OBJECT

private slots:
    // Every load reads slots 0..20; what the file does not hold whole reads as
    // ten zero bytes and 0.
    void readsWholeRecordsAndTakesTheRestAsBlank_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("file");
        // The number of complete records among the first 21. Slots from this index on must come
        // back blank.
        QTest::addColumn<int>("whole");

        // All 900 bytes are there, yet the rows below expect 21 whole records at most, because
        // reading ends at slot 20 whatever follows.
        const QByteArray earlier = earlierfile(strangetail());
        // This row hands parse a null array and the next one an empty array that is not null. Both
        // must give a fully blank table.
        QTest::newRow("no file") << false << QByteArray() << 0;
        QTest::newRow("an empty file") << true << QByteArray("") << 0;
        QTest::newRow("13 bytes: one record and a byte of the next")
            << true << record(field("Ken       "), 44) + QByteArray("\x2c", 1) << 1;
        QTest::newRow("132 bytes left by an earlier reset") << true << spacerecords(11) << 11;
        QTest::newRow("900 bytes written by an earlier version") << true << earlier << 21;
        QTest::newRow("905 bytes") << true << earlier + "tail!" << 21;
        // 21 records take 252 bytes, so 254 leaves two bytes of record 22. In the next row 251 is
        // 20 * 12 + 11: record 21 lacks only its last score byte, yet its name must be dropped
        // too, not kept with half a score.
        QTest::newRow("254 bytes: record 21 whole, 22 cut") << true << earlier.left(254) << 21;
        QTest::newRow("251 bytes: record 21 cut") << true << earlier.left(251) << 20;
    }
    void readsWholeRecordsAndTakesTheRestAsBlank()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, file);
        QFETCH(int, whole);
        const auto records = rankfile::parse(exists ? file : QByteArray());
        for (int s = 0; s < rankfile::readslots; ++s) {
            // Slots count from 0 and recordof counts from 1, hence s + 1. The slot is packed back
            // into record form so that one comparison covers both name and score.
            const QByteArray expected = s < whole ? recordof(file, s + 1) : record(zeros(), 0);
            QCOMPARE(record(records[s].name, records[s].score), expected);
        }
    }

    void readsScoresAsSignedLittleEndian()
    {
        // The low byte comes first: 0x2c + 0x01 * 256 = 44 + 256 = 300. The bytes fe ff make
        // 0xfffe, which is -2 as a signed 16-bit number and would be 65534 if read unsigned.
        const auto records = rankfile::parse(spaces() + QByteArray("\x2c\x01", 2) + spaces() + QByteArray("\xfe\xff", 2));
        QCOMPARE(records[0].score, i16(300));
        QCOMPARE(records[1].score, i16(-2));
    }

    void showsANameUpToItsFirstZeroByte_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");

        QTest::newRow("ten zero bytes show empty") << zeros() << QString();
        // Only a zero byte ends a name. Fill spaces survive decoding, so a caller that wants the
        // bare name has to trim it.
        QTest::newRow("ten spaces stay spaces") << spaces() << QStringLiteral("          ");
        QTest::newRow("a name and its fill") << field("\x82\xe2\x82\xdc\x82\xbe    ") << QStringLiteral(u"やまだ    ");
        QTest::newRow("half-width katakana") << field("\xc0\xdb\xb3       ") << QStringLiteral(u"ﾀﾛｳ       ");
        // 0x8740 belongs to the extensions of code page 932 and is not in plain Shift_JIS, so this
        // row fails with a decoder that knows only the standard set.
        QTest::newRow("a special character of code page 932") << field("\x87\x40\x94\xd4      ")
                                                              << QStringLiteral(u"①番      ");
        QTest::newRow("letters then zero bytes") << field("Mi\0\0\0\0\0\0\0\0") << QStringLiteral("Mi");
        // 0x82 opens a double-byte character whose second byte would be the eleventh. The half
        // character must vanish without leaving a replacement mark.
        QTest::newRow("a lead byte left at the end is dropped") << field("ABCDEFGHI\x82") << QStringLiteral("ABCDEFGHI");
    }
    void showsANameUpToItsFirstZeroByte()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        QCOMPARE(rankfile::decodename(stored), shown);
    }

    // Whatever a name holds, it reaches a terminal or a label without a
    // character that steers the one or reorders the other, each shown as
    // U+FFFD; the rest, Japanese and ideographic spaces included, as it is.
    void showsEveryControlCharacterOfANameVisibly_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");

        // Only the escape and bell bytes are replaced. The printable text between them stays,
        // because without its control characters the sequence has no effect.
        QTest::newRow("an escape sequence that sets a terminal's title")
            << field("\x1b]0;pwn\x07  ") << QStringLiteral(u"\uFFFD]0;pwn\uFFFD  ");
        QTest::newRow("line breaks") << field("Ken\nTaro\r ") << QStringLiteral(u"Ken\uFFFDTaro\uFFFD ");
        QTest::newRow("delete and backspace") << field("Mio\x7f\b     ") << QStringLiteral(u"Mio\uFFFD\uFFFD     ");
        QTest::newRow("a Japanese name and its fill") << field("\x82\xe2\x82\xdc\x82\xbe    ")
                                                      << QStringLiteral(u"やまだ    ");
        QTest::newRow("an ideographic space") << field("\x81\x40\x82\xa0      ") << QStringLiteral(u"\u3000あ      ");
    }
    void showsEveryControlCharacterOfANameVisibly()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        // showname takes the stored bytes, while visible, tested next, takes text that is already
        // decoded.
        QCOMPARE(rankfile::showname(stored), shown);
    }

    // Characters no code page 932 name holds but a name typed into the box
    // may: line and paragraph separators and the marks that reverse text.
    void showsTypedSeparatorsAndDirectionMarksVisibly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");

        QTest::newRow("a line separator") << QStringLiteral(u"A\u2028B") << QStringLiteral(u"A\uFFFDB");
        QTest::newRow("a paragraph separator") << QStringLiteral(u"A\u2029B") << QStringLiteral(u"A\uFFFDB");
        QTest::newRow("a right-to-left override") << QStringLiteral(u"\u202Eabc") << QStringLiteral(u"\uFFFDabc");
        // The opening and the closing mark are replaced one for one, so the text keeps its length.
        QTest::newRow("a right-to-left isolate") << QStringLiteral(u"\u2067abc\u2069") << QStringLiteral(u"\uFFFDabc\uFFFD");
        QTest::newRow("a C1 control") << QStringLiteral(u"A\u009bB") << QStringLiteral(u"A\uFFFDB");
        QTest::newRow("full-width letters stay") << QStringLiteral(u"ＡＢ　Ｃ") << QStringLiteral(u"ＡＢ　Ｃ");
    }
    void showsTypedSeparatorsAndDirectionMarksVisibly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(rankfile::visible(typed), shown);
    }

    void encodesANameIntoTenBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("stored");

        QTest::newRow("a short name is filled with spaces") << QStringLiteral("Ken") << field("Ken       ");
        QTest::newRow("an empty name is ten spaces") << QString() << spaces();
        QTest::newRow("ten letters fill the field") << QStringLiteral("ABCDEFGHIJ") << field("ABCDEFGHIJ");
        QTest::newRow("a longer name keeps its first ten letters") << QStringLiteral("ABCDEFGHIJKL") << field("ABCDEFGHIJ");
        // Five characters of two bytes each make exactly ten bytes, so no fill is added.
        QTest::newRow("the placeholder fills the field exactly")
            << QStringLiteral(u"ここです！") << field("\x82\xb1\x82\xb1\x82\xc5\x82\xb7\x81\x49");
        QTest::newRow("ten full-width characters keep the first five")
            << QStringLiteral(u"あいうえおかきくけこ") << field("\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8");
        // Nine letters use bytes 1 to 9 and the kana would need 10 and 11. It is dropped whole and
        // byte 10 becomes a fill space, so no lone lead byte is stored.
        QTest::newRow("a double-byte character on bytes 10 and 11 is left out")
            << QStringLiteral(u"ABCDEFGHIあ") << field("ABCDEFGHI ");
        // The letter and four kana take 1 + 4 * 2 = 9 bytes. The fifth kana would end on byte 11,
        // so a space fills byte 10.
        QTest::newRow("a mix is cut between characters")
            << QStringLiteral(u"Aあいうえお") << field("A\x82\xa0\x82\xa2\x82\xa4\x82\xa6 ");
        QTest::newRow("half-width katakana take a byte each") << QStringLiteral(u"ﾀﾛｳ") << field("\xc0\xdb\xb3       ");
        QTest::newRow("special characters of code page 932 are kept")
            << QStringLiteral(u"①番") << field("\x87\x40\x94\xd4      ");
        QTest::newRow("a character the code page lacks becomes ? and the rest stays")
            << QStringLiteral(u"a€b") << field("a?b       ");
        QTest::newRow("an ideograph the code page lacks") << QStringLiteral(u"鷗外") << field("?\x8a\x4f       ");
        // The emoji is two QChars in a QString, a surrogate pair. Replacing unit by unit would
        // give two question marks.
        QTest::newRow("a character beyond 16 bits becomes one ?") << QStringLiteral(u"x😀y") << field("x?y       ");
        QTest::newRow("a lone surrogate becomes ?") << QString(QChar(0xd800)) + u'z' << field("?z        ");
        // The limit counts the bytes stored: the replacement takes a single byte and fits where a
        // double-byte character did not.
        QTest::newRow("a ? still fits in the tenth byte") << QStringLiteral(u"ABCDEFGHI€") << field("ABCDEFGHI?");
        // Typed through a Linux input method, these come under other code
        // points than the code page's; each is stored as the code page's own.
        QTest::newRow("wave dash U+301C as 0x8160") << QStringLiteral(u"a\u301Cb") << field("a\x81\x60" "b      ");
        // The stored literal is split because a hex escape takes in every hex digit that follows:
        // "\x7c5" would be read as one escape. Rows whose next character is a space need no split.
        QTest::newRow("minus sign U+2212 as 0x817C") << QStringLiteral(u"\u2212" "5") << field("\x81\x7c" "5       ");
        QTest::newRow("double vertical line U+2016 as 0x8161") << QStringLiteral(u"\u2016") << field("\x81\x61        ");
        QTest::newRow("em dash U+2014 as 0x815C") << QStringLiteral(u"A\u2014B") << field("A\x81\x5c" "B      ");
        QTest::newRow("cent sign U+00A2 as 0x8191") << QStringLiteral(u"\u00A2") << field("\x81\x91        ");
        QTest::newRow("pound sign U+00A3 as 0x8192") << QStringLiteral(u"\u00A3") << field("\x81\x92        ");
        QTest::newRow("not sign U+00AC as 0x81CA") << QStringLiteral(u"\u00AC") << field("\x81\xca        ");
        // Both spellings end as the same bytes, so a stored name no longer tells which form was
        // typed.
        QTest::newRow("the Windows forms give the same bytes")
            << QStringLiteral(u"\uFF5E\uFF0D\u2225\u2015\uFFE0") << field("\x81\x60\x81\x7c\x81\x61\x81\x5c\x81\x91");
        // The fit is judged on the mapped form: U+301C becomes two bytes, and only byte 10 is
        // free.
        QTest::newRow("a mapped character that does not fit is left out")
            << QStringLiteral(u"ABCDEFGHI\u301C") << field("ABCDEFGHI ");
    }
    void encodesANameIntoTenBytes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, stored);
        QCOMPARE(rankfile::encodename(name), stored);
    }

    // Records 1..21 go back as they were read, zero bytes and fill spaces
    // included; records 22..75 are written blank.
    void composesSeventyFiveRecordsFromWhatWasRead_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");

        const QByteArray ken = record(field("Ken       "), 44);
        QTest::newRow("no file") << QByteArray() << zerorecords(21) + blanktail();
        QTest::newRow("13 bytes") << ken + QByteArray("\x2c", 1) << ken + zerorecords(20) + blanktail();
        // A record blanked by a reset holds spaces and a missing one holds zero bytes. The
        // difference must survive a save: 11 records of spaces, then 10 of zeros, make up the 21.
        QTest::newRow("132 bytes left by an earlier reset") << spacerecords(11)
                                                            << spacerecords(11) + zerorecords(10) + blanktail();
        // Input and expected output differ only from record 22 on, where the leftovers give way to
        // the blank tail.
        QTest::newRow("900 bytes with leftovers in records 22 to 75")
            << earlierfile(strangetail()) << earlierfile(blanktail());
        QTest::newRow("905 bytes") << earlierfile(strangetail()) + "tail!" << earlierfile(blanktail());
    }
    void composesSeventyFiveRecordsFromWhatWasRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        // Parsing and composing with no change in between shows that the round trip itself alters
        // none of the 21 records.
        const QByteArray now = rankfile::compose(rankfile::parse(file));
        QCOMPARE(now.size(), 900);
        // Comparing record by record lets a failure name the record that differs.
        for (int n = 1; n <= 75; ++n)
            QVERIFY2(recordof(now, n) == recordof(saved, n), qPrintable(QStringLiteral("record %1").arg(n)));
    }

    // A score goes to the first place whose score is at most its own, above
    // an equal older one; the places under it move down and the fifth drops
    // out; a score below all five, or a range outside 0..3, takes no place.
    void placesAScoreAboveEqualOnesAndDropsTheFifth_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QList<int>>("list");
        // range 2 of the earlier file: 50 40 30 20 10; range 3: 15 and blanks
        QTest::newRow("above all") << 2 << 60 << 10 << QList<int>{60, 50, 40, 30, 20};
        // Slots are 5 * range + place, with places from 0, so second place in range 2 is 5 * 2 + 1
        // = 11. The older 40 moves to slot 12 and the 10 drops out.
        QTest::newRow("equal to the second goes above it") << 2 << 40 << 11 << QList<int>{50, 40, 40, 30, 20};
        // The scores look the same before and after, so only the returned slot and the name check
        // in the test prove that the new row replaced the old fifth.
        QTest::newRow("equal to the fifth takes rank 5") << 2 << 10 << 14 << QList<int>{50, 40, 30, 20, 10};
        QTest::newRow("below the fifth misses") << 2 << 9 << -1 << QList<int>{50, 40, 30, 20, 10};
        QTest::newRow("an empty place takes any score above 0") << 3 << 1 << 16 << QList<int>{15, 1, 0, 0, 0};
        // Range 4 would start at slot 20, which is read from the file but belongs to none of the
        // four lists.
        QTest::newRow("no range 4") << 4 << 50 << -1 << QList<int>{};
    }
    void placesAScoreAboveEqualOnesAndDropsTheFifth()
    {
        QFETCH(int, range);
        QFETCH(int, score);
        QFETCH(int, slot);
        QFETCH(QList<int>, list);
        auto table = rankfile::parse(earlierfile(blanktail()));
        // place works on the table it is given, so a copy is kept to compare the untouched slots
        // with.
        const auto before = table;
        QCOMPARE(rankfile::place(table, range, i16(score), field("New       ")), slot);
        if (slot >= 0)
            QCOMPARE(table[slot].name, field("New       "));
        QList<int> now;
        // With range 4 this would ask for slots 20 to 24, past the last slot read, so the list
        // stays empty as its row expects.
        for (int p = 0; range < 4 && p < 5; ++p)
            now << table[5 * range + p].score;
        QCOMPARE(now, list);
        // s / 5 is the range a slot belongs to, so the other lists must be unchanged. Slot 20
        // gives 4 and is compared in every row. When the range is refused, all 21 slots are
        // compared.
        for (int s = 0; s < rankfile::readslots; ++s)
            if (s / 5 != range || range > 3)
                QCOMPARE(record(table[s].name, table[s].score), record(before[s].name, before[s].score));
    }
};

// Runs the tests without creating an application object, which suffices as they need no event loop
// or window. The moc output is included after it because the Q_OBJECT class is defined in a source
// file, not a header.
QTEST_APPLESS_MAIN(rankfiletest)
#include "test_rankfile.moc"
