/*
 * Checks how a question uses up random draws and what it makes of them: its kind, its coefficients
 * and ten texts, five x values followed by five y values. Scripted draws make each result exact,
 * and rnd.left() shows that none was left over. A question keeps its x rows in xtable between
 * calls, and the row of the random range is rewritten, so some slots draw twice or compare the
 * table before and after. The last slot uses clock draws and checks ranges and rough shares
 * instead.
 */
#include "fakes.h"
#include "question.h"

#include <QTest>

namespace {
// A draw that lands on int(r * n) == k.
float on(int k, int n)
{
    // The half puts the draw in the middle of step k: on(4, 9) is 0.5, and 0.5 * 9 = 4.5 lands on
    // 4. A bare k / n could round to just below the step and land on k - 1.
    return (k + 0.5f) / n;
}
} // namespace

class questions : public QObject {
    Q_OBJECT

private slots:
    // Each row scripts every draw a question takes; the question must take
    // exactly those, in that order, and write exactly those ten texts.
    void drawsFollowTheFixedOrderAndFillTheTable_data()
    {
        QTest::addColumn<int>("xrange");
        QTest::addColumn<QList<float>>("draws");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("coefficients");
        QTest::addColumn<QStringList>("cells");

        // Coefficients come from ninths as k - 4: the draw of 4 gives 0 and is taken again, 6
        // gives a = 2, and the y cells are 2x.
        QTest::newRow("proportional redraws a zero a")
            << 0 << QList<float>{on(0, 9), on(4, 9), on(6, 9)} << int(proportional) << QList<int>{2}
            << QStringList{"-2", "-1", " 0", " 1", " 2", "-4", "-2", " 0", " 2", " 4"};
        QTest::newRow("inverse on -2..2 shows a cross under 0")
            << 0 << QList<float>{on(4, 9), on(0, 3), 0.7f} << int(inverse) << QList<int>{6}
            << QStringList{"-2", "-1", " 0", " 1", " 2", "-3", "-6", QString::fromUtf8(" ×"), " 6", " 3"};
        // Step 2 of 3 picks 18, and 0.2 makes it -18; -18 / 4 gives the cell "-4.5".
        QTest::newRow("inverse turns its sign below one half")
            << 1 << QList<float>{on(7, 9), on(2, 3), 0.2f} << int(inverse) << QList<int>{-18}
            << QStringList{" 1", " 2", " 3", " 4", " 5", "-18", "-9", "-6", "-4.5", "-3.6"};
        QTest::newRow("inverse keeps its sign at one half")
            << 2 << QList<float>{on(5, 9), on(1, 3), 0.5f} << int(inverse) << QList<int>{12}
            << QStringList{"-5", "-4", "-3", "-2", "-1", "-2.4", "-3", "-4", "-6", "-12"};
        // The fixed row has no 0, so no cross can appear, and three draws are enough.
        QTest::newRow("inverse on the random range takes the fixed row without drawing it")
            << 3 << QList<float>{on(6, 9), on(1, 3), 0.9f} << int(inverse) << QList<int>{12}
            << QStringList{"-4", "-1", " 3", " 5", " 6", "-3", "-12", " 4", " 2.4", " 2"};
        // a = 5 - 4 = 1 is drawn before the row. x0 is k - 7, here -7, and each step is k + 1:
        // steps of 1, 2, 3 and 2 give -6, -4, -1 and 1.
        QTest::newRow("proportional on the random range draws x0 then four steps")
            << 3 << QList<float>{on(2, 9), on(5, 9), on(0, 9), on(0, 3), on(1, 3), on(2, 3), on(1, 3)}
            << int(proportional) << QList<int>{1}
            << QStringList{"-7", "-6", "-4", "-1", " 1", "-7", "-6", "-4", "-1", " 1"};
        // Kind step 8 leads to a second draw among three kinds, where 0 is linear. a is 0 - 4 =
        // -4, b is first 0 and then 4, so x = -5 gives 20 + 4 = 24.
        QTest::newRow("linear draws its kind then a then b, b redrawn from 0")
            << 2 << QList<float>{on(8, 9), on(0, 3), on(0, 9), on(4, 9), on(8, 9)} << int(linear)
            << QList<int>{-4, 4} << QStringList{"-5", "-4", "-3", "-2", "-1", " 24", " 20", " 16", " 12", " 8"};
        QTest::newRow("square draws a from -3..3 and redraws 0")
            << 1 << QList<float>{on(8, 9), on(1, 3), on(3, 7), on(0, 7)} << int(square) << QList<int>{-3}
            << QStringList{" 1", " 2", " 3", " 4", " 5", "-3", "-12", "-27", "-48", "-75"};
        QTest::newRow("quadratic may draw c = 0")
            << 0 << QList<float>{on(8, 9), on(2, 3), on(8, 9), on(4, 9), on(0, 9), on(4, 9)} << int(quadratic)
            << QList<int>{4, -4, 0} << QStringList{"-2", "-1", " 0", " 1", " 2", " 24", " 8", " 0", " 0", " 8"};
        // All three coefficients are 4 and x climbs by 3 from 1 to 13: 4 * 169 + 4 * 13 + 4 = 732,
        // the largest value the table has to hold.
        QTest::newRow("quadratic at the top of the random range reaches 732")
            << 3
            << QList<float>{on(8, 9), on(2, 3), on(8, 9), on(8, 9), on(8, 9), on(8, 9), on(2, 3), on(2, 3),
                            on(2, 3), on(2, 3)}
            << int(quadratic) << QList<int>{4, 4, 4}
            << QStringList{" 1", " 4", " 7", " 10", " 13", " 12", " 84", " 228", " 444", " 732"};
    }
    void drawsFollowTheFixedOrderAndFillTheTable()
    {
        QFETCH(int, xrange);
        QFETCH(QList<float>, draws);
        QFETCH(int, kind);
        QFETCH(QList<int>, coefficients);
        QFETCH(QStringList, cells);

        scriptedrandom rnd(draws);
        question q;
        const auto shown = q.drawquestion(static_cast<i16>(xrange), rnd);

        QCOMPARE(rnd.left(), 0);
        QCOMPARE(int(q.kind), kind);
        const QList<int> drawn{q.a, q.b, q.c};
        // A row lists only the coefficients its kind uses, so a, b and c are cut to that number
        // before comparing.
        QCOMPARE(drawn.mid(0, coefficients.size()), coefficients);
        QCOMPARE(QStringList(shown.begin(), shown.end()), cells);
    }

    void theKindDrawMapsNinthsToKinds_data()
    {
        QTest::addColumn<QList<float>>("draws");
        QTest::addColumn<int>("kind");
        // Steps 0 to 3 are proportional and 4 to 7 inverse. Each script also holds the draws that
        // follow the kind: one for a, or two for the size and sign of an inverse.
        for (int k = 0; k < 4; ++k)
            QTest::addRow("k=%d", k) << QList<float>{on(k, 9), on(5, 9)} << int(proportional);
        for (int k = 4; k < 8; ++k)
            QTest::addRow("k=%d", k) << QList<float>{on(k, 9), on(0, 3), 0.9f} << int(inverse);
        QTest::newRow("smallest draw") << QList<float>{0.0f, on(5, 9)} << int(proportional);
        // This is the largest float below 1. Multiplied by 9 and by 3 it must still land on 8 and
        // 2, not round up to one past the end.
        QTest::newRow("largest draw")
            << QList<float>{0.99999994f, 0.99999994f, on(1, 9), on(1, 9), on(1, 9)} << int(quadratic);
    }
    void theKindDrawMapsNinthsToKinds()
    {
        QFETCH(QList<float>, draws);
        QFETCH(int, kind);
        scriptedrandom rnd(draws);
        question q;
        q.drawquestion(0, rnd);
        QCOMPARE(int(q.kind), kind);
        QCOMPARE(rnd.left(), 0);
    }

    void anInverseQuestionReplacesAnyEarlierRandomRow()
    {
        // Gives a = 1, x0 = 3 - 7 = -4 and four steps of 2, a row clearly different from the fixed
        // one expected after the second question.
        scriptedrandom rnd({on(0, 9), on(5, 9), on(3, 9), on(1, 3), on(1, 3), on(1, 3), on(1, 3)});
        question q;
        q.drawquestion(randomrange, rnd);
        QCOMPARE(q.xtable[randomrange], (std::array<i16, 5>{-4, -2, 0, 2, 4}));

        rnd.add({on(4, 9), on(0, 3), 0.9f});
        const auto shown = q.drawquestion(randomrange, rnd);
        QCOMPARE(q.xtable[randomrange], (std::array<i16, 5>{-4, -1, 3, 5, 6}));
        // Index 5 is the first y cell: 6 / -4 = -1.5, worked out from the new row.
        QCOMPARE(shown[5], QStringLiteral("-1.5"));
    }

    void theFixedRowsNeverChange()
    {
        scriptedrandom rnd({on(0, 9), on(5, 9), on(0, 9), on(0, 3), on(0, 3), on(0, 3), on(0, 3)});
        question q;
        const auto before = q.xtable;
        q.drawquestion(randomrange, rnd);
        // Only rows 0 to 2 are compared, since the draw is meant to rewrite the row of the random
        // range.
        for (int r = 0; r < 3; ++r)
            QCOMPARE(q.xtable[r], before[r]);
    }

    // Over many clock-seeded questions every drawn value stays in its range:
    // coefficients never 0 (but c), the random row rises by 1..3 from -7..1,
    // and every kind turns up.
    void clockSeededQuestionsStayInsideTheirRanges()
    {
        clockrandom rnd;
        rnd.randomize();
        question q;
        std::array<int, 5> seen{};
        for (int n = 0; n < 20000; ++n) {
            q.drawquestion(randomrange, rnd);
            ++seen[q.kind];
            const auto &x = q.xtable[randomrange];
            switch (q.kind) {
            // The x row is not checked here: the fixed row of an inverse question steps by 4 from
            // -1 to 3, which the rule of 1 to 3 would refuse.
            case inverse:
                QVERIFY(q.a == 6 || q.a == 12 || q.a == 18 || q.a == -6 || q.a == -12 || q.a == -18);
                break;
            case square:
                QVERIFY(q.a != 0 && q.a >= -3 && q.a <= 3);
                break;
            default:
                QVERIFY(q.a != 0 && q.a >= -4 && q.a <= 4);
                if (q.kind == linear || q.kind == quadratic)
                    QVERIFY(q.b != 0 && q.b >= -4 && q.b <= 4);
                if (q.kind == quadratic)
                    QVERIFY(q.c >= -4 && q.c <= 4);
                QVERIFY(x[0] >= -7 && x[0] <= 1);
                for (int i = 1; i < 5; ++i)
                    QVERIFY(x[i] - x[i - 1] >= 1 && x[i] - x[i - 1] <= 3);
            }
        }
        for (int k = 0; k < 5; ++k)
            QVERIFY2(seen[k] > 0, qPrintable(QStringLiteral("kind %1 never drawn").arg(k)));
        // 4/9 each for kinds 0 and 1, 1/27 each for the rest
        QVERIFY(seen[proportional] > 8000 && seen[proportional] < 9800);
        // 20000 / 27 is about 741 with a spread of about 27, so both bounds lie more than ten
        // spreads away: chance will not reach them, a wrong share will.
        QVERIFY(seen[linear] > 450 && seen[linear] < 1050);
    }
};

QTEST_APPLESS_MAIN(questions)
#include "test_question.moc"
