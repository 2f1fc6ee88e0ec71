// What the windows look like under the platform's own style: the colours
// their controls really show on the screen (read from rendered pixels, not
// from palettes, which a style may ignore), and whether the texts they show
// fit their controls in the Japanese Gothic face installed here.

#include "windowset.h"
#include "fakes.h"
#include "findcontrol.h"

#include "appicon.h"
#include "appstyle.h"
#include "controls.h"
#include "fonts.h"
#include "form1.h"
#include "gamerun.h"
#include "form2.h"
#include "filethread.h"
#include "form3.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmapCache>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The three windows as a player sees them: the main window idle, the help
// window, and the ranking window asking for the name of a placed score.
struct windows : windowset {
    windows()
    {
        openmain();
        form2 = std::make_unique<Form2>(form1);
        openranking(50);
    }
    QWidget *get(const QString &name) const
    {
        if (name == QLatin1String("Form1"))
            return form1->centralWidget();
        return name == QLatin1String("Form2") ? static_cast<QWidget *>(form2.get()) : form3.get();
    }
};

QWidget *control(QWidget *window, const QString &name)
{
    return child<QWidget>(window, name);
}

bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Width the text needs inside the control, and the width it has there.
std::pair<int, int> room(QWidget *w, const QString &text)
{
    const int needs = w->fontMetrics().horizontalAdvance(text);
    if (qobject_cast<QPushButton *>(w))
        return {needs, w->width() - 4}; // inside the button's bevel
    return {needs, w->contentsRect().width()};
}

} // namespace

class testformlook : public QObject {
    Q_OBJECT

private slots:
    void controlsShowTheirColours_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name"); // a control, or empty for the window's client area
        QTest::addColumn<QPoint>("at");    // inside the control, where no text is drawn
        QTest::addColumn<QColor>("colour");
        QTest::newRow("main window") << "Form1" << "" << QPoint(100, 130) << QColor(0x008000);
        QTest::newRow("band above the x row") << "Form1" << "Label3" << QPoint(190, 4) << QColor(0x0000FF);
        QTest::newRow("a table cell") << "Form1" << "mondai(7)" << QPoint(36, 24) << QColor(0x0000FF);
        QTest::newRow("line across the table") << "Form1" << "" << QPoint(400, 80) << QColor(0xFFFFFF);
        QTest::newRow("line down the table") << "Form1" << "" << QPoint(208, 100) << QColor(0xFFFFFF);
        QTest::newRow("question label") << "Form1" << "monbang" << QPoint(1, 30) << QColor(0xFF0000);
        QTest::newRow("question numbers") << "Form1" << "bango(2)" << QPoint(1, 23) << QColor(0x000080);
        QTest::newRow("result marks") << "Form1" << "sikiyo(3)" << QPoint(12, 12) << QColor(0xFFFF00);
        QTest::newRow("points") << "Form1" << "tokuten" << QPoint(2, 2) << QColor(0x004000);
        QTest::newRow("frame") << "Form1" << "Frame1(0)" << QPoint(370, 150) << QColor(0xFF8000);
        QTest::newRow("help window") << "Form2" << "" << QPoint(10, 10) << QColor(0x0000FF);
        QTest::newRow("help title") << "Form2" << "Label2" << QPoint(2, 70) << QColor(0x00FFFF);
        QTest::newRow("help text") << "Form2" << "Label4" << QPoint(366, 119) << QColor(0x00FF00);
        QTest::newRow("ranking window") << "Form3" << "" << QPoint(5, 100) << QColor(0x80FF80);
        QTest::newRow("list title") << "Form3" << "Label1" << QPoint(1, 1) << QColor(0x008000);
        QTest::newRow("your records") << "Form3" << "Label3" << QPoint(1, 1) << QColor(0x00FFFF);
        QTest::newRow("name box") << "Form3" << "Text1" << QPoint(6, 20) << QColor(0x8080FF);
        QTest::newRow("back button") << "Form3" << "Command1" << QPoint(4, 12) << QColor(0x80FF80);
    }
    void controlsShowTheirColours()
    {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(QPoint, at);
        QFETCH(QColor, colour);
        windows w;
        QWidget *target = name.isEmpty() ? w.get(window) : control(w.get(window), name);
        const QImage shot = target->grab().toImage();
        const QColor seen = shot.pixelColor(at * shot.devicePixelRatio());
        QVERIFY2(seen == colour, qPrintable(seen.name() + u" where "_s + colour.name() + u" was meant"_s));
    }

    // As a frame is drawn on a form: an etched border whose top runs through
    // the middle of the caption, which stands at the top left and hides the
    // border behind it.
    void theFramesCaptionSitsOnItsBorderAtTheTopLeft()
    {
        windows w;
        QWidget *frame = control(w.get(u"Form1"_s), u"Frame1(0)"_s);
        auto *caption = frame->findChild<QLabel *>();
        QVERIFY(caption);
        QCOMPARE(caption->text(), QStringLiteral(u"ｘとｙの関係は？"));
        QCOMPARE(caption->y(), 0);
        QVERIFY(caption->x() > 0 && caption->x() < 16);
        const QImage shot = frame->grab().toImage();
        const int mid = caption->height() / 2;
        QCOMPARE(shot.pixelColor(300, mid), QColor(0x808080));
        QCOMPARE(shot.pixelColor(300, mid + 1), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(0, 100), QColor(0x808080));
        QCOMPARE(shot.pixelColor(1, 100), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(caption->x() + 1, mid), QColor(0xFF8000));
    }

    // Text drawn in a colour shows in some of the control's pixels.
    void textsShowTheirColours_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("x") << "Form1" << "Label1" << QColor(0xFFFFFF);
        QTest::newRow("question label") << "Form1" << "monbang" << QColor(0x0000FF);
        QTest::newRow("points") << "Form1" << "tokuten" << QColor(0x00FF00);
        QTest::newRow("frame caption") << "Form1" << "Frame1(0)" << QColor(0x0000C0);
        QTest::newRow("help title") << "Form2" << "Label2" << QColor(0xFF0000);
        QTest::newRow("list title") << "Form3" << "Label1" << QColor(0xFF0000);
        QTest::newRow("range label") << "Form3" << "Label4" << QColor(0x0000C0);
        QTest::newRow("name prompt") << "Form3" << "Label6" << QColor(0x004040);
    }
    void textsShowTheirColours()
    {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(QColor, colour);
        windows w;
        const QImage shot = control(w.get(window), name)->grab().toImage();
        int hits = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                hits += near(shot.pixelColor(x, y), colour, 8);
        QVERIFY2(hits >= 20, qPrintable(QString::number(hits)));
    }

    void everyTextFitsItsControl()
    {
        if (!gothicinstalled())
            QSKIP("needs the Japanese Gothic face (fonts-ipafont-gothic)");
        windows w;
        for (const QString &window : {u"Form1"_s, u"Form2"_s, u"Form3"_s}) {
            for (QWidget *c : w.get(window)->findChildren<QWidget *>()) {
                if (auto *wrapped = dynamic_cast<wraplabel *>(c)) {
                    QVERIFY2(wrapped->textheight() <= c->height(),
                             qPrintable(window + ' ' + c->objectName() + ' ' + QString::number(wrapped->textheight())));
                    continue;
                }
                QString text;
                if (auto *l = qobject_cast<QLabel *>(c))
                    text = l->text();
                else if (auto *b = qobject_cast<QPushButton *>(c))
                    text = b->text();
                if (text.isEmpty())
                    continue;
                const auto [needs, has] = room(c, text);
                QVERIFY2(needs <= has, qPrintable(window + ' ' + c->objectName() + ' ' + text + ' '
                                                  + QString::number(needs) + '>' + QString::number(has)));
            }
        }
    }

    // The extra time a teacher granted shows in the help window and on the
    // ranking window's line of the name box, inside its place and in a
    // colour that reads on the window's; without any, nothing is added.
    void theExtraTimeInForceShowsInTheHelpAndRankingWindows_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("ranking");
        QTest::newRow("none") << 1.0 << QString() << QString();
        QTest::newRow("1.3") << 1.3 << u"時間 1.3倍：2.6秒ごとに1点下がり，28.6秒で時間切れ（×）です。"_s << u"時間 1.3倍"_s;
        QTest::newRow("1.5") << 1.5 << u"時間 1.5倍：3秒ごとに1点下がり，33秒で時間切れ（×）です。"_s << u"時間 1.5倍"_s;
        QTest::newRow("3") << 3.0 << u"時間 3倍：6秒ごとに1点下がり，66秒で時間切れ（×）です。"_s << u"時間 3倍"_s;
    }
    void theExtraTimeInForceShowsInTheHelpAndRankingWindows()
    {
        QFETCH(double, factor);
        QFETCH(QString, help);
        QFETCH(QString, ranking);
        QTemporaryDir dir;
        Module1 shared;
        shared.timefactor = factor;
        scriptedrandom rnd;
        recordingnotices notes;
        gamerun run(shared, notes, rnd, dir.path());
        Form2 form2(&run.window(), factor);
        shared.lastscore = 30;
        filethread files; // outlives the window
        Form3 form3(shared, notes, files, dir.path());
        QTRY_VERIFY(form3.islisted());
        auto *inhelp = form2.findChild<wraplabel *>(u"encho"_s);
        auto *inranking = form3.findChild<QLabel *>(u"encho"_s);
        if (help.isEmpty()) {
            QVERIFY(!inhelp && !inranking);
            return;
        }
        QVERIFY(inhelp && inranking);
        QCOMPARE(inhelp->text(), help);
        QCOMPARE(inranking->text(), ranking);
        // Beside 戻る, and left of the name box.
        QCOMPARE(inhelp->geometry(), QRect(24, 400, 280, 36));
        QCOMPARE(inranking->geometry(), QRect(8, 385, 78, 26));
        // Clear of every other control of its window.
        for (QWidget *w : {static_cast<QWidget *>(&form2), static_cast<QWidget *>(&form3)})
            for (QWidget *c : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (c->objectName() != u"encho"_s && c->isVisibleTo(w) && !dynamic_cast<lineshape *>(c)) {
                    const QRect mine = (w == &form2 ? static_cast<QWidget *>(inhelp) : inranking)->geometry();
                    QVERIFY2(!mine.intersects(c->geometry()), qPrintable(c->objectName()));
                }
        const QImage shot = form2.grab().toImage();
        int white = 0;
        for (int y = 400; y < 436; ++y)
            for (int x = 24; x < 304; ++x)
                white += shot.pixelColor(x, y) == QColor(Qt::white);
        QVERIFY2(white >= 40, qPrintable(QString::number(white)));
        if (!gothicinstalled())
            QSKIP("needs the Japanese Gothic face (fonts-ipafont-gothic) to tell whether the texts fit");
        QVERIFY2(inhelp->textheight() <= inhelp->height(), qPrintable(QString::number(inhelp->textheight())));
        const auto [needs, has] = room(inranking, ranking);
        QVERIFY2(needs <= has, qPrintable(QString::number(needs) + '>' + QString::number(has)));
    }

    // The widest texts the game puts into its displays while it is played.
    void theTextsOfAGameFitTheirControls_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("the points at the start of a question") << "Form1" << "tokuten" << "10";
        QTest::newRow("the points after a tick") << "Form1" << "tokuten" << " 8";
        QTest::newRow("the best score") << "Form1" << "tokutenyo" << " 50";
        QTest::newRow("an inverse's quotient") << "Form1" << "mondai(8)" << "-4.5";
        QTest::newRow("the largest quadratic value") << "Form1" << "mondai(9)" << " 732";
        QTest::newRow("a negative three-digit value") << "Form1" << "mondai(5)" << "-112";
        QTest::newRow("a negative two-digit value") << "Form1" << "mondai(5)" << "-18";
        QTest::newRow("an undefined quotient") << "Form1" << "mondai(7)" << u" ×"_s;
        QTest::newRow("the last range on the range button") << "Form1" << "Command3" << u"ｘの値：－５～－１"_s;
        QTest::newRow("the random range on the range button") << "Form1" << "Command3" << u"ｘの値：ランダム"_s;
        QTest::newRow("a wrong answer's mark") << "Form1" << "sikiyo(0)" << u"×"_s;
        QTest::newRow("the prompt for rank 5") << "Form3" << "Label6" << u" 5番です。名前を入力して下さい。"_s;
        QTest::newRow("the longest range name") << "Form3" << "enz0" << u"－５～－１"_s;
        QTest::newRow("a best score in the list") << "Form3" << "jikan(0)" << "50";
        QTest::newRow("this game's best score") << "Form3" << "jikan9" << " 50";
        QTest::newRow("a name of five full-width characters") << "Form3" << "namae(0)" << u"ここです！"_s;
    }
    void theTextsOfAGameFitTheirControls()
    {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(QString, text);
        if (!gothicinstalled())
            QSKIP("needs the Japanese Gothic face (fonts-ipafont-gothic)");
        windows w;
        QWidget *c = control(w.get(window), name);
        // The points and the table cells are written through the window's
        // own setters, which fit a wide text to its label.
        if (name == QLatin1String("tokuten"))
            w.form1->settokuten(text);
        else if (name.startsWith(QLatin1String("mondai(")))
            w.form1->setmondai(name.mid(7, 1).toInt(), text);
        const auto [needs, has] = room(c, text);
        QVERIFY2(needs <= has, qPrintable(QString::number(needs) + '>' + QString::number(has)));
    }
    // Neighbouring values in a row of the table never run together: at least
    // 2 px of the cells' blue stays free between the white of one value and
    // the next, read from the rendered pixels, for the widest rows the
    // questions draw, with the design's font size kept.
    void neighbouringTableValuesLeaveTheCellsBlueBetweenThem_data()
    {
        QTest::addColumn<int>("row"); // 0 the x row, 1 the y row
        QTest::addColumn<QStringList>("values");
        QTest::newRow("x = 9..13 of the random range") << 0 << QStringList{" 9", " 10", " 11", " 12", " 13"};
        QTest::newRow("y = -4x² - 4x - 4 for x = 9..13")
            << 1 << QStringList{"-364", "-444", "-532", "-628", "-732"};
        QTest::newRow("y = 4x² + 4x + 4 for x = 9..13") << 1 << QStringList{" 364", " 444", " 532", " 628", " 732"};
        QTest::newRow("square values of both signs") << 1 << QStringList{"-507", " 432", "-363", " 300", "-243"};
        QTest::newRow("quotients of y = 18 / x for x = -5..-1")
            << 1 << QStringList{"-3.6", "-4.5", "-6", "-9", "-18"};
        QTest::newRow("two and three digits") << 1 << QStringList{"-73", "-111", "-73", "-111", "-73"};
    }
    void neighbouringTableValuesLeaveTheCellsBlueBetweenThem()
    {
        QFETCH(int, row);
        QFETCH(QStringList, values);
        if (!gothicinstalled())
            QSKIP("needs the Japanese Gothic face (fonts-ipafont-gothic)");
        windows w;
        for (int i = 0; i < 5; ++i)
            w.form1->setmondai(row * 5 + i, values.at(i));
        QWidget *client = w.get(u"Form1"_s);
        const QImage shot = client->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        QList<QRect> cells;
        for (int i = 0; i < 5; ++i) {
            auto *cell = qobject_cast<QLabel *>(control(client, u"mondai(%1)"_s.arg(row * 5 + i)));
            QCOMPARE(QFontInfo(cell->font()).pointSizeF(), 27.75); // narrowed, never made smaller
            cells << cell->geometry();
        }
        // White, or blended with it at the edge of a glyph, on the cells' blue.
        const auto ink = [&](int x) {
            for (int y = cells[0].top(); y <= cells[0].bottom(); ++y)
                if (shot.pixelColor(QPoint(x, y) * dpr).red() > 48)
                    return true;
            return false;
        };
        for (int i = 0; i + 1 < 5; ++i) {
            // Each cell covers the last column of the one before it.
            const int border = cells[i + 1].left();
            int last = -1, first = -1;
            for (int x = cells[i].center().x(); x < border; ++x)
                if (ink(x))
                    last = x;
            for (int x = cells[i + 1].center().x(); x >= border; --x)
                if (ink(x))
                    first = x;
            QVERIFY2(last >= 0 && first >= 0, qPrintable(values.at(i) + u" or "_s + values.at(i + 1) + u" not drawn"_s));
            // Ink in the last column a cell shows goes on under the next one.
            QVERIFY2(last < border - 1, qPrintable(values.at(i) + u" is cut off by the cell after it"_s));
            const int free = first - last - 1;
            QVERIFY2(free >= 2, qPrintable(values.at(i) + u" and "_s + values.at(i + 1) + u": "_s
                                           + QString::number(free) + u" px of blue between them"_s));
        }
    }

    // A label with centred text writes it from its top edge, as the design's
    // labels do, not in the middle of its height: the top of the first glyph
    // stands where the font puts it below a line starting at the label's top.
    // The table's cells are the centred labels tall enough to tell.
    void centredLabelsWriteFromTheirTop_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("an x value") << "Form1" << "mondai(2)" << " 4" << QColor(0xFFFFFF);
        QTest::newRow("a y value") << "Form1" << "mondai(7)" << "-18" << QColor(0xFFFFFF);
        QTest::newRow("a quotient") << "Form1" << "mondai(8)" << "-4.5" << QColor(0xFFFFFF);
        QTest::newRow("no quotient") << "Form1" << "mondai(7)" << u" ×"_s << QColor(0xFFFFFF);
    }
    void centredLabelsWriteFromTheirTop()
    {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QColor, ink);
        windows w;
        auto *label = qobject_cast<QLabel *>(control(w.get(window), name));
        if (name.startsWith(u"mondai("_s))
            w.form1->setmondai(name.mid(7, 1).toInt(), text);
        else
            label->setText(text);
        const QImage shot = label->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        int top = -1;
        for (int y = 0; y < label->height() && top < 0; ++y)
            for (int x = 0; x < label->width(); ++x)
                if (near(shot.pixelColor(QPoint(x, y) * dpr), ink, 100)) {
                    top = y;
                    break;
                }
        const QFontMetrics fm(label->font());
        const int fromtop = label->contentsRect().top() + fm.ascent() + fm.tightBoundingRect(text.trimmed()).top();
        const int centred = fromtop + (label->contentsRect().height() - fm.height()) / 2;
        // Only a label taller than its line tells the two apart.
        QVERIFY2(centred - fromtop >= 2, qPrintable(u"line %1 px in a label of %2"_s.arg(fm.height()).arg(label->height())));
        QVERIFY2(qAbs(top - fromtop) <= 1, qPrintable(u"first ink at %1 px, from the top %2, centred %3"_s.arg(top).arg(fromtop).arg(centred)));
    }
    // The range menu as drawn: a tick beside the checked range, nothing
    // beside the others; no boxes. Read in the column left of the texts.
    void theRangeMenuShowsATickOnTheCheckedItemOnly_data()
    {
        QTest::addColumn<int>("checked");
        QTest::newRow("the first range, at start-up") << 0;
        QTest::newRow("the random range, chosen from the menu") << 3;
    }
    void theRangeMenuShowsATickOnTheCheckedItemOnly()
    {
        QFETCH(int, checked);
        windows w;
        auto *m4 = child<QMenu>(w.form1, u"m4"_s);
        if (checked != 0)
            child<QAction>(w.form1, u"en(%1)"_s.arg(checked))->trigger();
        m4->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(m4));
        m4->setActiveAction(nullptr);
        const QImage shot = m4->grab().toImage();
        m4->hide();
        const qreal dpr = shot.devicePixelRatio();
        for (int i = 0; i < 4; ++i) {
            const QRect item = m4->actionGeometry(child<QAction>(w.form1, u"en(%1)"_s.arg(i)));
            const QString text = m4->actions().at(i)->text();
            // The check column, left of where the texts begin.
            const int textleft = item.left() + 22;
            const QColor back = shot.pixelColor(QPoint(item.left() + 2, item.center().y()) * dpr);
            // Pixels that show something: a tick, a box's border or its fill.
            QRect marked;
            int dark = 0;
            const auto at = [&](int x, int y) { return shot.pixelColor(QPoint(x, y) * dpr); };
            const auto shows = [&](int x, int y) { return qAbs(at(x, y).lightness() - back.lightness()) > 24; };
            for (int y = item.top() + 1; y < item.bottom(); ++y)
                for (int x = item.left() + 2; x < textleft; ++x) {
                    if (!shows(x, y))
                        continue;
                    marked |= QRect(x, y, 1, 1);
                    dark += at(x, y).lightness() < back.lightness() - 100;
                }
            const QString row = text + u": marks in "_s + QString::number(marked.width()) + u"x"_s
                              + QString::number(marked.height()) + u" px, "_s + QString::number(dark) + u" dark"_s;
            if (i != checked) {
                QVERIFY2(marked.isEmpty(), qPrintable(row));
                continue;
            }
            QVERIFY2(dark > 6 && marked.width() >= 6 && marked.height() >= 6, qPrintable(row));
            // A tick leaves the top left and bottom right of its square
            // empty; a box's border runs through all four corners.
            QVERIFY2(!shows(marked.left(), marked.top()) && !shows(marked.left() + 1, marked.top() + 1),
                     qPrintable(row + u", top left corner drawn"_s));
            QVERIFY2(!shows(marked.right(), marked.bottom()) && !shows(marked.right() - 1, marked.bottom() - 1),
                     qPrintable(row + u", bottom right corner drawn"_s));
        }
    }

    // The ranking window's 戻る, in the design's #80FF80, is a raised button:
    // its top and left edges lighter than its face, its right and bottom
    // edges darker.
    void theColouredBackButtonHasAllFourEdgesOfARaisedButton()
    {
        windows w;
        auto *back = qobject_cast<QPushButton *>(control(w.form3.get(), u"Command1"_s));
        QVERIFY(back);
        const QImage shot = back->grab().toImage();
        const int midx = shot.width() / 2, midy = shot.height() / 2;
        const QColor face(0x80, 0xFF, 0x80);
        QVERIFY(near(shot.pixelColor(midx, midy - 6), face, 8) || near(shot.pixelColor(6, midy), face, 8));
        const auto lightness = [&](int x, int y) { return shot.pixelColor(x, y).lightness(); };
        QVERIFY2(lightness(midx, 0) > face.lightness(), "top edge");
        QVERIFY2(lightness(0, midy) > face.lightness(), "left edge");
        QVERIFY2(lightness(midx, shot.height() - 1) < face.lightness() - 40, "bottom edge");
        QVERIFY2(lightness(shot.width() - 1, midy) < face.lightness() - 40, "right edge");
    }

    // A focused button shows its focus from the first moment it has it,
    // without a key having moved it: the answers and スタート as drawn by the
    // program's style differ inside their edges with the focus and without.
    void aFocusedButtonShowsItsFocus_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("スタート") << u"Command1"_s;
        QTest::newRow("the first answer") << u"kotae(0)"_s;
        QTest::newRow("the ranking window's coloured 戻る") << u"Command1 of Form3"_s;
    }
    void aFocusedButtonShowsItsFocus()
    {
        QFETCH(QString, name);
        appstyle style;
        windows w;
        QWidget *window = name.endsWith(u"Form3"_s) ? static_cast<QWidget *>(w.form3.get()) : w.form1;
        auto *b = qobject_cast<QPushButton *>(control(window, name.section(u' ', 0, 0)));
        QVERIFY(b);
        b->setEnabled(true);
        b->setStyle(&style);
        b->clearFocus();
        const QImage without = b->grab().toImage();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        b->setFocus(Qt::OtherFocusReason);
        QVERIFY(b->hasFocus());
        const QImage with = b->grab().toImage();
        int differ = 0;
        for (int y = 3; y < with.height() - 3; ++y)
            for (int x = 3; x < with.width() - 3; ++x)
                differ += with.pixel(x, y) != without.pixel(x, y);
        // A dotted ring round the inside sets every other pixel of a perimeter;
        // the platform's style alone changes none.
        QVERIFY2(differ > (with.width() + with.height()) / 4, qPrintable(QString::number(differ)));
        b->setStyle(nullptr);
    }

    // The program's style hands the platform's the first palette seen of a
    // button's colours, so that buttons alike share one face in its cache:
    // a button drawn after another, alike or not, shows the face the
    // platform's style draws of it alone.
    void aButtonShowsItsOwnFaceWhateverWasDrawnBefore_data()
    {
        QTest::addColumn<QSize>("firstsize");
        QTest::addColumn<QColor>("firstcolour");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("enabled");
        const QSize answer(161, 33), wide(281, 33);
        const QColor plain = QApplication::palette().color(QPalette::Button), red(0xFF, 0x40, 0x40);
        QTest::newRow("alike: the face shared") << answer << plain << answer << plain << true;
        QTest::newRow("the same size in another colour") << answer << plain << answer << red << true;
        QTest::newRow("the same colour after a red one") << answer << red << answer << plain << true;
        QTest::newRow("another size") << answer << plain << wide << plain << true;
        QTest::newRow("alike but disabled") << answer << plain << answer << plain << false;
    }
    void aButtonShowsItsOwnFaceWhateverWasDrawnBefore()
    {
        QFETCH(QSize, firstsize);
        QFETCH(QColor, firstcolour);
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        QFETCH(bool, enabled);
        QPixmapCache::clear();
        appstyle style;
        const auto button = [&](QSize s, QColor c) {
            auto b = std::make_unique<QPushButton>(u"ｙはｘに比例"_s);
            b->setStyle(&style);
            b->resize(s);
            QPalette p = b->palette();
            p.setColor(QPalette::Button, c);
            b->setPalette(p);
            return b;
        };
        const auto first = button(firstsize, firstcolour);
        first->grab();
        const auto second = button(size, colour);
        second->setEnabled(enabled);
        const QImage drawn = second->grab().toImage();
        QPixmapCache::clear();
        second->setStyle(nullptr);
        QCOMPARE(drawn, second->grab().toImage());
    }

    // The window icon compiled in is the 48 px PNG's, pixel for pixel.
    void theWindowIconIsThePngs()
    {
        QImageReader png(QStringLiteral(ICONPNG), "png");
        const QImage want = png.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY2(!want.isNull(), qPrintable(png.errorString()));
        const QIcon icon = appicon();
        QCOMPARE(icon.availableSizes(), QList<QSize>{want.size()});
        QCOMPARE(icon.pixmap(want.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), want);
    }

    // The program's style puts off making the menu bar's extension arrows
    // until they are drawn; drawn, they are the platform style's own, and
    // every other icon comes from that style at once.
    void theApplicationStyleDrawsThePlatformStylesIcons_data()
    {
        QTest::addColumn<int>("icon");
        QTest::newRow("the menu bar's extension arrow") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
        QTest::newRow("a vertical bar's extension arrow") << int(QStyle::SP_ToolBarVerticalExtensionButton);
        QTest::newRow("a message box's warning") << int(QStyle::SP_MessageBoxWarning);
        QTest::newRow("a message box's question") << int(QStyle::SP_MessageBoxQuestion);
    }
    void theApplicationStyleDrawsThePlatformStylesIcons()
    {
        QFETCH(int, icon);
        const auto which = QStyle::StandardPixmap(icon);
        appstyle style;
        const QIcon own = QApplication::style()->standardIcon(which);
        const QIcon made = style.standardIcon(which);
        QVERIFY(!own.isNull());
        QVERIFY(!made.isNull());
        for (int size : {16, 32}) {
            const QImage want = own.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            QVERIFY(!want.isNull());
            QCOMPARE(made.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32), want);
        }
    }
};

QTEST_MAIN(testformlook)
#include "test_formlook.moc"
