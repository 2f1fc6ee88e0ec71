/*
 * Checks how numbers become text and are read back, that 16-bit arithmetic throws instead of
 * wrapping, and that clock-seeded draws stay in their interval. numtext() and readnum() face each
 * other: one puts a space or a minus before the digits, the other has to accept that position.
 * Four slots take their cases from the _data function of the same name; the last two hold their
 * own. The slots share no state, so their order does not matter.
 */
#include "int16.h"
#include "numtext.h"
#include "randomsource.h"

#include <QTest>

class numtexts : public QObject {
    Q_OBJECT

private slots:
    void numtextWritesASignPositionThenTheShortestDigits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("positive whole") << 7.0 << " 7";
        QTest::newRow("negative whole") << -12.0 << "-12";
        QTest::newRow("zero") << 0.0 << " 0";
        // Negative zero equals zero but has its sign bit set; a sign taken from that bit would
        // give "-0".
        QTest::newRow("negative zero") << -0.0 << " 0";
        QTest::newRow("half") << 1.5 << " 1.5";
        QTest::newRow("negative real") << -4.5 << "-4.5";
        // 3.6 has no exact binary form. The text must be the shortest digits that name the same
        // double, not a long tail.
        QTest::newRow("quotient 18/5") << 18.0 / 5 << " 3.6";
        QTest::newRow("quotient -18/5") << -18.0 / 5 << "-3.6";
        QTest::newRow("quotient 12/5") << 12.0 / 5 << " 2.4";
        QTest::newRow("ten") << 10.0 << " 10";
        QTest::newRow("largest table value") << 732.0 << " 732";
        QTest::newRow("large whole has no exponent") << 32767.0 << " 32767";
    }
    void numtextWritesASignPositionThenTheShortestDigits()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(numtext(value), text);
    }

    void plainnumHasNoSignPosition_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("positive") << 35 << "35";
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("negative") << -3 << "-3";
        // The positive counterpart, 32768, does not fit in 16 bits, so the digits cannot be had by
        // negating within i16.
        QTest::newRow("lowest") << -32768 << "-32768";
    }
    void plainnumHasNoSignPosition()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(plainnum(static_cast<i16>(value)), text);
    }

    void readnumReadsTheNumberAtTheStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("sign position") << " 19" << 19.0;
        QTest::newRow("negative") << "-4.5" << -4.5;
        QTest::newRow("real") << " 3.6" << 3.6;
        QTest::newRow("many spaces") << "   7" << 7.0;
        QTest::newRow("points label ten") << "10" << 10.0;
        QTest::newRow("points label zero") << " 0" << 0.0;
        QTest::newRow("stops at other text") << "12点" << 12.0;
        // Text with no number at its start is no error; it reads as 0.
        QTest::newRow("design text of the score button") << QString::fromUtf8("得点") << 0.0;
        QTest::newRow("design text of the points label") << QString::fromUtf8("点") << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("sign alone") << " -" << 0.0;
        QTest::newRow("point without fraction") << "5." << 5.0;
        QTest::newRow("plus sign") << "+8" << 8.0;
        QTest::newRow("cross of a missing quotient") << QString::fromUtf8(" ×") << 0.0;
    }
    void readnumReadsTheNumberAtTheStart()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(readnum(text), value);
    }

    void readnum16RoundsHalvesToEven_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("whole") << " 27" << 27;
        // A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, -4.5 gives -4. Rounding
        // halves up would give 3 for the first.
        QTest::newRow("half down to even") << " 2.5" << 2;
        QTest::newRow("half up to even") << " 3.5" << 4;
        QTest::newRow("negative half") << "-4.5" << -4;
        QTest::newRow("no number") << "abc" << 0;
    }
    void readnum16RoundsHalvesToEven()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(int(readnum16(text)), value);
    }

    void sixteenBitArithmeticRefusesToOverflow()
    {
        // 32766 + 1 is the largest value that fits; the cases below go just past an end, as 256 *
        // 128 = 32768 does.
        QCOMPARE(int(int16::add(32766, 1)), 32767);
        QCOMPARE(int(int16::mul(-4, 183)), -732);
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, int16::add(32767, 1));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, int16::sub(-32768, 1));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, int16::mul(256, 128));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, readnum16(" 40000"));
    }

    void clockDrawsStayBelowOneAndSpreadOverTheInterval()
    {
        clockrandom r;
        r.randomize();
        // Each starts at the opposite end, so the first draw replaces both.
        float lowest = 1, highest = 0;
        for (int i = 0; i < 100000; ++i) {
            const float v = r.draw();
            // 1 itself must not occur: int(r * n) would then be n, one past the last choice.
            QVERIFY(v >= 0.0f && v < 1.0f);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        // the draws spread over the whole interval, not a corner of it
        QVERIFY(lowest < 0.01f);
        // Of 100000 even draws about 1000 fall above 0.99 and as many below 0.01, so chance alone
        // will not fail these checks.
        QVERIFY(highest > 0.99f);
    }
};

QTEST_APPLESS_MAIN(numtexts)
#include "test_numtext.moc"
