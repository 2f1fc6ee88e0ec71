// The three windows measured against their drawings: every control's place
// and size in twips, its colours, its font, the alignment and the text it
// shows, plus each window's caption, client area, background, menus and
// focus order. The expected values are written here as the windows were
// drawn, not taken from the program's layout tables, so that a wrong number
// there shows as a failure here.
//
// Colours are read from the pixels of the window as the player sees it,
// not from palettes: a style sheet or a control that does not fill its
// background would show one thing in its palette and another on screen.

#include "windowset.h"
#include "fakes.h"
#include "findcontrol.h"
#include "rankfakes.h"

#include "form1.h"
#include "gamerun.h"
#include "form2.h"
#include "filethread.h"
#include "form3.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>
#include <optional>

using namespace fixture;
using namespace Qt::Literals::StringLiterals;

namespace {

// A drawing's colour that is not given: the control shows the platform's own.
constexpr int platform = -1;

// The windows as the player first sees them: the main window after start-up,
// the help window, and the ranking window after a game of 27 on the range
// －５～－１, whose list held one score, 40: the 27 takes rank 2 and a name
// is asked for, so every control of the window is on the screen.
struct windows : windowset {
    windows()
    {
        openmain();
        form1->show();
        form2 = std::make_unique<Form2>(form1);
        form2->show();
        QByteArray file;
        for (int n = 1; n <= 10; ++n)
            file += record(zeros(), 0);
        file += record(field("Ken       "), 40); // record 11: rank 1 of the third range
        write(dir.filePath(u"tovak.rnk"_s), file);
        shared.xrange = 2;
        openranking(27);
        form3->show();
        for (QWidget *w : {static_cast<QWidget *>(form1), static_cast<QWidget *>(form2.get()),
                           static_cast<QWidget *>(form3.get())})
            if (!QTest::qWaitForWindowExposed(w))
                throw std::runtime_error("a window did not come on the screen");
    }

    // The client area: the inside of the frame, below the menu bar.
    QWidget *client(const QString &window) const
    {
        if (window == "Form1"_L1)
            return form1->centralWidget();
        if (window == "Form2"_L1)
            return form2.get();
        return form3.get();
    }
};

windows *shown = nullptr;

int px(int twips)
{
    return qRound(twips / 15.0);
}

QRect pixels(QRect twips)
{
    return {px(twips.left()), px(twips.top()), px(twips.width()), px(twips.height())};
}

QString hex(QColor c)
{
    return c.name(QColor::HexRgb).toUpper();
}

bool near(QColor a, QColor b)
{
    const int tolerance = 8;
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The colour most of the pixels in r have, leaving out those near but:
// a control's background.
QColor commonest(const QImage &shot, QRect r, std::optional<QColor> but = {})
{
    QMap<QRgb, int> count;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (!but || !near(shot.pixelColor(x, y), *but))
                ++count[shot.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int most = -1;
    for (auto i = count.cbegin(); i != count.cend(); ++i)
        if (i.value() > most)
            best = i.key(), most = i.value();
    return QColor::fromRgb(best);
}

// Pixels of r drawn in colour over the commonest other colour there,
// counting the smoothed edges of a text that lie most of the way towards it.
int pixelsin(const QImage &shot, QRect r, QColor colour)
{
    const QColor ground = commonest(shot, r, colour);
    const double b[3] = {ground.redF(), ground.greenF(), ground.blueF()};
    const double d[3] = {colour.redF() - b[0], colour.greenF() - b[1], colour.blueF() - b[2]};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (dd < 0.01)
        return 0; // a text in the colour of its ground is not seen
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const double p[3] = {c.redF() - b[0], c.greenF() - b[1], c.blueF() - b[2]};
            const double a = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / dd;
            double off = 0;
            for (int k = 0; k < 3; ++k)
                off += (p[k] - a * d[k]) * (p[k] - a * d[k]);
            n += a >= 0.6 && a <= 1.05 && off <= 0.01;
        }
    return n;
}

QImage grabbed(QWidget *client)
{
    QImage shot = client->grab().toImage();
    if (shot.devicePixelRatio() != 1)
        shot = shot.scaled(client->size());
    return shot.convertToFormat(QImage::Format_RGB32);
}

// The faces a Gothic text may be drawn in: the one the windows were drawn
// with, or the stand-in for it where that is not installed.
bool gothicface(const QFont &f)
{
    const QString family = QFontInfo(f).family();
    return family == u"ＭＳ Ｐゴシック"_s || family == "MS PGothic"_L1 || family == "IPAPGothic"_L1;
}

QString shows(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QPushButton *>(w))
        return b->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    return {};
}

void columns()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");   // (left, top) and width x height as drawn
    QTest::addColumn<int>("below");     // pixels a row made at load stands below element 0
    QTest::addColumn<bool>("sized");    // sized to its text: the drawn size is not kept
    QTest::addColumn<double>("points"); // 0: the platform's default font
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("back");
    QTest::addColumn<int>("fore");
    QTest::addColumn<int>("align"); // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight
    QTest::addColumn<QString>("caption");
}

constexpr int L = Qt::AlignLeft, C = Qt::AlignHCenter, R = Qt::AlignRight;

// One control of a drawn window, on the screen.
void checkcontrol(const QString &window)
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(int, below);
    QFETCH(bool, sized);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(int, back);
    QFETCH(int, fore);
    QFETCH(int, align);
    QFETCH(QString, caption);

    QWidget *client = shown->client(window);
    QWidget *w = child<QWidget>(client, name);
    // The answer buttons are drawn inside the frame, at places in it.
    QWidget *container = name.startsWith("kotae("_L1) ? child<QWidget>(client, u"Frame1(0)"_s) : client;
    QCOMPARE(w->parentWidget(), container);

    const QRect want = pixels(twips).translated(0, below);
    if (sized)
        QCOMPARE(w->pos(), want.topLeft());
    else
        QCOMPARE(w->geometry(), want);

    // The frame is a composite: its caption is a label of its own, with the
    // frame's font and colours, over the border.
    QWidget *texted = w;
    if (!qobject_cast<QLabel *>(w) && !qobject_cast<QAbstractButton *>(w) && !qobject_cast<QLineEdit *>(w))
        texted = w->findChild<QLabel *>();
    QVERIFY2(texted, "the frame has no caption");
    QCOMPARE(shows(texted), caption);

    const QFont font = texted->font();
    if (points > 0) {
        QCOMPARE(font.pointSizeF(), points);
        QVERIFY2(gothicface(font), qPrintable(QFontInfo(font).family()));
    } else {
        const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        QCOMPARE(font.pointSizeF(), system.pointSizeF());
        QCOMPARE(QFontInfo(font).family(), QFontInfo(system).family());
    }
    QCOMPARE(font.bold(), bold);

    if (auto *l = qobject_cast<QLabel *>(w))
        QCOMPARE(int(l->alignment() & Qt::AlignHorizontal_Mask), align);

    if (w->isHidden())
        return; // kotae(2) and kotae(3): nothing of them on the screen
    const QRect on(w->mapTo(client, QPoint(0, 0)), w->size());
    if (back != platform) {
        const QColor seen = commonest(grabbed(client), on);
        QVERIFY2(seen == QColor::fromRgb(QRgb(back)),
                 qPrintable(hex(seen) + " where "_L1 + hex(QColor::fromRgb(QRgb(back))) + " was drawn"_L1));
    }
    if (qobject_cast<QLineEdit *>(w))
        return; // the name box shows the player's typing only
    // An empty label shows a sample in its text colour for the moment.
    auto *l = qobject_cast<QLabel *>(texted);
    const bool empty = caption.isEmpty();
    if (empty && fore == platform)
        return; // a band without a text
    if (empty)
        l->setText(u"８"_s);
    // A disabled answer button writes in the platform's grey for disabled text.
    const QPalette::ColorGroup group = texted->isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QColor text = fore == platform ? QApplication::palette(texted).color(group, texted->foregroundRole())
                                         : QColor::fromRgb(QRgb(fore));
    const QRect textrect(texted->mapTo(client, QPoint(0, 0)), texted->size());
    const int hits = pixelsin(grabbed(client), textrect, text);
    if (empty)
        l->setText(QString());
    QVERIFY2(hits >= 10, qPrintable(QString::number(hits) + " pixels in "_L1 + hex(text)));
}

} // namespace

class testdesign : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { shown = new windows; }
    void cleanupTestCase()
    {
        delete shown;
        shown = nullptr;
    }

    void theMainWindowsControlsAreAsDrawn_data()
    {
        columns();
        const int blue = 0x0000FF, white = 0xFFFFFF;
        const int lefts[5] = {3120, 4200, 5280, 6360, 7440};
        for (int i = 0; i < 10; ++i) {
            const QString n = u"mondai(%1)"_s.arg(i);
            QTest::newRow(qPrintable(n)) << n << QRect(lefts[i % 5], i < 5 ? 360 : 1320, 1095, 735) << 0 << false
                                         << 27.75 << true << blue << white << C << "";
        }
        QTest::newRow("Label1") << "Label1" << QRect(2280, 120, 855, 975) << 0 << false << 48.0 << true << blue
                                << white << C << u"ｘ"_s;
        QTest::newRow("Label2") << "Label2" << QRect(2280, 1080, 855, 975) << 0 << false << 48.0 << true << blue
                                << white << C << u"ｙ"_s;
        QTest::newRow("Label3") << "Label3" << QRect(3120, 120, 5415, 255) << 0 << false << 13.5 << false << blue
                                << platform << L << "";
        QTest::newRow("Label4") << "Label4" << QRect(3120, 1080, 5415, 255) << 0 << false << 13.5 << false << blue
                                << platform << L << "";
        QTest::newRow("monbang") << "monbang" << QRect(960, 120, 1215, 435) << 0 << true << 21.75 << true
                                 << 0xFF0000 << 0x0000FF << L << u"番  号"_s;
        const int rows[5] = {120, 480, 840, 1200, 1560};
        for (int i = 0; i < 5; ++i) {
            const QString n = u"bango(%1)"_s.arg(i);
            QTest::newRow(qPrintable(n)) << n << QRect(120, rows[i], 255, 375) << 0 << false << 20.25 << true
                                         << 0x000080 << white << L << QString::number(i + 1);
        }
        for (int i = 0; i < 5; ++i) {
            const QString n = u"sikiyo(%1)"_s.arg(i);
            QTest::newRow(qPrintable(n)) << n << QRect(480, rows[i], 375, 375) << 0 << false << 15.75 << true
                                         << 0xFFFF00 << platform << L << "";
        }
        QTest::newRow("tokuten") << "tokuten" << QRect(120, 2160, 2655, 2415) << 0 << false << 120.0 << true
                                 << 0x004000 << 0x00FF00 << L << u"点"_s;
        QTest::newRow("tokutenyo") << "tokutenyo" << QRect(120, 4680, 2655, 1215) << 0 << false << 48.0 << false
                                   << platform << platform << 0 << u"得点"_s;
        QTest::newRow("Frame1") << "Frame1(0)" << QRect(2880, 2160, 5655, 2415) << 0 << false << 20.25 << true
                                << 0xFF8000 << 0x0000C0 << 0 << u"ｘとｙの関係は？"_s;
        const struct {
            int left, top, width;
            const char16_t *caption;
        } kotae[5] = {{360, 600, 2415, u"ｙはｘに比例"},
                      {3000, 600, 2415, u"ｙはｘに反比例"},
                      {360, 1200, 2415, u"ｙはｘの一次関数"},
                      {3000, 1200, 2415, u"ｙはｘの２乗に比例"},
                      {1200, 1800, 4215, u"上の２には，あてはまらない関係"}};
        for (int i = 0; i < 5; ++i) {
            const QString n = u"kotae(%1)"_s.arg(i);
            QTest::newRow(qPrintable(n)) << n << QRect(kotae[i].left, kotae[i].top, kotae[i].width, 495) << 0
                                         << false << 13.5 << false << platform << platform << 0
                                         << QString::fromUtf16(kotae[i].caption);
        }
        QTest::newRow("Command1") << "Command1" << QRect(2880, 4680, 2055, 855) << 0 << false << 21.75 << true
                                  << platform << platform << 0 << u"スタート"_s;
        // Its drawn text "ｘの値の表示・変更" gives way to the range at start-up.
        QTest::newRow("Command3") << "Command3" << QRect(5160, 4680, 2175, 495) << 0 << false << 12.0 << false
                                  << platform << platform << 0 << u"ｘの値：－２～２"_s;
        QTest::newRow("helpyo") << "helpyo" << QRect(7560, 4680, 975, 495) << 0 << false << 13.5 << false
                                << platform << platform << 0 << u"説明"_s;
        QTest::newRow("Command5") << "Command5" << QRect(7080, 5280, 1455, 615) << 0 << false << 18.0 << true
                                  << platform << platform << 0 << u"終了"_s;
    }
    void theMainWindowsControlsAreAsDrawn() { checkcontrol(u"Form1"_s); }

    void theHelpWindowsControlsAreAsDrawn_data()
    {
        columns();
        QTest::newRow("Label2")
            << "Label2" << QRect(360, 240, 5550, 1095) << 0 << false << 18.0 << true << 0x00FFFF << 0xFF0000 << L
            << u"　 中学１年の「関数関係」を  対応表から見つけるゲーム感覚の学習ソフトです。"_s;
        QTest::newRow("Label3")
            << "Label3" << QRect(360, 1560, 5535, 1455) << 0 << false << 14.25 << false << 0x00FF00 << 0x000000 << L
            << u"　 「スタート」ボタンをクリックすると，対応表が表示されます。  そこで，ｘとｙの関係を見つけ，"
               u"下のあてはまる関数関係をクリックします。   正解かどうかは，上のリストに○×で表示されます。"
               u"５問解いたら終わりです。"_s;
        QTest::newRow("Label4")
            << "Label4" << QRect(360, 3240, 5535, 1815) << 0 << false << 14.25 << false << 0x00FF00 << 0x000000 << L
            << u"　 問題が表示されたら，１０→９→８・・・と点数が下がっていきます。速く正解すると得点は高いです。"
               u"５問解いたあと，得点の一覧表が表示されます。Ｂｅｓｔ５に入ると，名前が登録できます。"
               u"その後，「スタート」ボタンをクリックすると再開されます。"_s;
        QTest::newRow("Label6")
            << "Label6" << QRect(360, 5280, 5535, 615) << 0 << false << 14.25 << false << 0x00FF00 << platform << L
            << u"  ｘの値は，【－２～２】【１～５】【－５～－１】【ランダム】の場合があります。"_s;
        QTest::newRow("Command1") << "Command1" << QRect(4680, 6000, 1095, 540) << 0 << false << 12.0 << false
                                  << platform << platform << 0 << u"戻る"_s;
        // Not in the drawing: the main window's keys, in the row added below it.
        QTest::newRow("Label7") << "Label7" << QRect(360, 6645, 5535, 615) << 0 << false << 12.0 << false << 0x0000FF
                                << 0xFFFFFF << L
                                << u"キーボード：１・２・３キーで答える。Ｒキーでもう一度，Ｔキーで表，Ｐキーで残りの点数を聞く。"_s;
    }
    void theHelpWindowsControlsAreAsDrawn() { checkcontrol(u"Form2"_s); }

    // The rows made at load stand 30 pixels apart below element 0 and look
    // like it; their texts are those of the game described above.
    void theRankingWindowsControlsAreAsDrawn_data()
    {
        columns();
        const int green = 0x80FF80;
        QTest::newRow("Label1") << "Label1" << QRect(120, 120, 1695, 405) << 0 << true << 20.25 << true << 0x008000
                                << 0xFF0000 << L << u"成績一覧"_s;
        QTest::newRow("Command2") << "Command2" << QRect(3240, 120, 732, 372) << 0 << false << 0.0 << false
                                  << platform << platform << 0 << u"初期化"_s;
        QTest::newRow("Label4") << "Label4" << QRect(600, 600, 720, 285) << 0 << true << 14.25 << false << green
                                << 0x0000C0 << L << u"ｘの値"_s;
        QTest::newRow("enz0") << "enz0" << QRect(1560, 600, 1695, 255) << 0 << false << 13.5 << false << green
                              << platform << C << u"－５～－１"_s;
        const QString names[5] = {u"Ken       "_s, u"ここです！"_s, "", "", ""};
        const QString scores[5] = {"40", "27", "0", "0", "0"};
        for (int i = 0; i < 5; ++i) {
            const QString n = QString::number(i);
            QTest::newRow(qPrintable("jyun(" + n + ')')) << "jyun(" + n + ')' << QRect(240, 1200, 372, 372)
                                                         << 30 * i << false << 15.75 << true << green << platform
                                                         << C << ' ' + QString::number(i + 1);
            QTest::newRow(qPrintable("namae(" + n + ')')) << "namae(" + n + ')' << QRect(960, 1200, 1935, 375)
                                                          << 30 * i << false << 13.5 << false << green << platform
                                                          << L << names[i];
            QTest::newRow(qPrintable("jikan(" + n + ')')) << "jikan(" + n + ')' << QRect(3120, 1200, 615, 375)
                                                          << 30 * i << false << 15.75 << true << green << platform
                                                          << R << scores[i];
        }
        QTest::newRow("Label3") << "Label3" << QRect(120, 3840, 1920, 315) << 0 << true << 15.75 << true
                                << 0x00FFFF << 0x0000FF << L << u"あなたの記録"_s;
        const QString ranks[3] = {"1", " 2", " 3"}; // element 0 keeps its drawn text
        const QString best[3] = {"27", "0", "0"};
        for (int i = 0; i < 3; ++i) {
            const QString n = QString::number(i);
            QTest::newRow(qPrintable("jyun1(" + n + ')')) << "jyun1(" + n + ')' << QRect(2400, 3840, 375, 375)
                                                          << 30 * i << false << 15.75 << true << green << platform
                                                          << C << ranks[i];
            QTest::newRow(qPrintable("jikan1(" + n + ')')) << "jikan1(" + n + ')' << QRect(3120, 3840, 615, 375)
                                                           << 30 * i << false << 15.75 << true << green
                                                           << platform << R << best[i];
        }
        QTest::newRow("Label2") << "Label2" << QRect(240, 4440, 972, 252) << 0 << false << 0.0 << false << green
                                << 0xFF0000 << L << u"今回の記録"_s;
        QTest::newRow("jikan9") << "jikan9" << QRect(480, 4800, 855, 375) << 0 << false << 15.75 << true << green
                                << platform << R << " 27";
        QTest::newRow("Label6") << "Label6" << QRect(120, 5400, 3852, 372) << 0 << false << 12.0 << false << green
                                << 0x004040 << L << u" 2番です。名前を入力して下さい。"_s;
        QTest::newRow("Text1") << "Text1" << QRect(1320, 5760, 1815, 405) << 0 << false << 13.5 << false
                               << 0x8080FF << platform << 0 << "";
        QTest::newRow("Command1") << "Command1" << QRect(3240, 5760, 732, 372) << 0 << false << 10.5 << false
                                  << green << platform << 0 << u"戻る"_s;
    }
    void theRankingWindowsControlsAreAsDrawn() { checkcontrol(u"Form3"_s); }

    // A label sized to its text takes the size its text needs in the face
    // it is written in, which is near the size it was drawn with.
    void labelsSizedToTheirTextFitItClosely_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("twips");
        QTest::newRow("question label") << "Form1" << "monbang" << QSize(1215, 435);
        QTest::newRow("list title") << "Form3" << "Label1" << QSize(1695, 405);
        QTest::newRow("range label") << "Form3" << "Label4" << QSize(720, 285);
        QTest::newRow("your records") << "Form3" << "Label3" << QSize(1920, 315);
    }
    void labelsSizedToTheirTextFitItClosely()
    {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(QSize, twips);
        auto *l = child<QLabel>(shown->client(window), name);
        const QSize text = l->fontMetrics().size(0, l->text());
        QVERIFY2(l->width() >= text.width() && l->width() <= text.width() + 4, qPrintable(QString::number(l->width())));
        QVERIFY2(l->height() >= text.height() && l->height() <= text.height() + 4,
                 qPrintable(QString::number(l->height())));
        // The stand-in face is a little wider or narrower than the drawn one.
        QVERIFY2(qAbs(l->width() - px(twips.width())) <= px(twips.width()) / 5,
                 qPrintable(QString::number(l->width())));
        QVERIFY2(qAbs(l->height() - px(twips.height())) <= px(twips.height()) / 5,
                 qPrintable(QString::number(l->height())));
    }

    // Lines lie over the labels they cross, in their colour and width; where
    // no colour is drawn, any colour that stands out from the window's.
    void linesAreDrawnWhereTheyWereDrawn_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QLine>("twips");
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("width"); // pixels
        QTest::newRow("Line1 across the table") << "Form1" << QLine(2280, 1200, 8520, 1200) << 0xFFFFFF << 5;
        QTest::newRow("Line2 down the table") << "Form1" << QLine(3120, 120, 3120, 2040) << 0xFFFFFF << 5;
        QTest::newRow("Line2 under the best five") << "Form3" << QLine(120, 3600, 3960, 3600) << platform << 1;
        QTest::newRow("Line1 over the best three") << "Form3" << QLine(120, 3720, 3960, 3720) << platform << 1;
        QTest::newRow("Line3 over the name prompt") << "Form3" << QLine(120, 5280, 3960, 5280) << platform << 1;
    }
    void linesAreDrawnWhereTheyWereDrawn()
    {
        QFETCH(QString, window);
        QFETCH(QLine, twips);
        QFETCH(int, colour);
        QFETCH(int, width);
        QWidget *client = shown->client(window);
        const QImage shot = grabbed(client);
        const QColor ground = client->palette().color(QPalette::Window);
        auto isline = [&](QPoint p) {
            const QColor c = shot.pixelColor(p);
            return colour == platform ? c != ground : c == QColor::fromRgb(QRgb(colour));
        };
        const QPoint a(px(twips.x1()), px(twips.y1())), b(px(twips.x2()), px(twips.y2()));
        const bool across = a.y() == b.y();
        const QPoint along = across ? QPoint(1, 0) : QPoint(0, 1), side = across ? QPoint(0, 1) : QPoint(1, 0);
        // Its ends and its middle are drawn, and nothing beyond its ends.
        for (QPoint p : {a, (a + b) / 2, b})
            QVERIFY2(isline(p), qPrintable(u"(%1, %2)"_s.arg(p.x()).arg(p.y())));
        for (QPoint p : {a - along * (width / 2 + 2), b + along * (width / 2 + 2)})
            QVERIFY2(!isline(p), qPrintable(u"(%1, %2)"_s.arg(p.x()).arg(p.y())));
        // Across its middle it is as wide as drawn, centred on its place.
        const QPoint mid = (a + b) / 2;
        QList<int> run;
        for (int d = -width - 2; d <= width + 2; ++d)
            if (isline(mid + side * d))
                run << d;
        QList<int> want;
        for (int d = -(width / 2); d <= width / 2; ++d)
            want << d;
        QCOMPARE(run, want);
    }

    void windowsHaveTheirCaptionsClientAreasAndBackgrounds_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("twips");
        QTest::addColumn<int>("back");
        QTest::newRow("main window") << "Form1" << u"１年ソミルタ1（Pelno)"_s << QSize(8700, 6015) << 0x008000;
        // The drawing's 6645 twips and a row below it for the main window's keys.
        QTest::newRow("help window") << "Form2" << u"１年ソミルタ1(Pelno)"_s << QSize(6090, 7365) << 0x0000FF;
        QTest::newRow("ranking window") << "Form3" << u"ソミルタ(Pelno)"_s << QSize(4080, 6270) << 0x80FF80;
    }
    void windowsHaveTheirCaptionsClientAreasAndBackgrounds()
    {
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QSize, twips);
        QFETCH(int, back);
        QWidget *client = shown->client(window);
        QWidget *top = client->window();
        QCOMPARE(top->objectName(), window);
        QCOMPARE(top->windowTitle(), caption);
        const QSize size(px(twips.width()), px(twips.height()));
        QCOMPARE(client->size(), size);
        // Nothing but the menu bar around the main window's client area.
        const int menubar = window == "Form1"_L1 ? shown->form1->menuBar()->height() : 0;
        QCOMPARE(top->size(), size + QSize(0, menubar));
        // Every control stands at least 120 twips in: the corner is the window's own.
        const QImage shot = grabbed(client);
        for (QPoint p : {QPoint(2, 2), QPoint(size.width() - 3, 2)})
            QCOMPARE(hex(shot.pixelColor(p)), hex(QColor::fromRgb(QRgb(back))));
    }

    void theMenusHoldTheirItemsInOrder_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("items"); // "name text", a separator as "-name"; "[ ]" marks a check mark
        QTest::newRow("game") << "m1" << u"ゲーム"_s
                              << QStringList{u"m1a スタート"_s, u"-s1"_s, u"m1c 一覧"_s, u"-s2"_s, u"m1d 終了"_s};
        QTest::newRow("x values") << "m4" << u"ｘの値"_s
                                  << QStringList{u"en(0) －２～２ [ ]"_s, u"en(1) １～５ [ ]"_s,
                                                 u"en(2) －５～－１ [ ]"_s, u"en(3) ランダム [ ]"_s};
        QTest::newRow("help") << "m5" << u"ヘルプ"_s << QStringList{u"m5c 説明"_s};
    }
    void theMenusHoldTheirItemsInOrder()
    {
        QFETCH(QString, menu);
        QFETCH(QString, title);
        QFETCH(QStringList, items);
        auto *m = child<QMenu>(shown->form1, menu);
        QCOMPARE(m->title(), title);
        QVERIFY(shown->form1->menuBar()->actions().contains(m->menuAction()));
        QStringList seen;
        for (QAction *a : m->actions()) {
            if (a->isSeparator())
                seen << '-' + a->objectName();
            else
                seen << a->objectName() + ' ' + a->text() + (a->isCheckable() ? u" [ ]"_s : QString());
        }
        QCOMPARE(seen, items);
    }

    void theMenuBarHoldsItsMenusInOrder()
    {
        QStringList bar;
        for (QAction *a : shown->form1->menuBar()->actions())
            bar << a->text();
        QCOMPARE(bar, (QStringList{u"ゲーム"_s, u"ｘの値"_s, u"ヘルプ"_s}));
    }

    // The controls that take the focus, in the order Tab goes through them
    // (disabled or hidden ones included: they take their turn once shown),
    // and the one that has the focus as the window opens.
    void focusGoesThroughTheControlsInTheirOrder_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("main window") << "Form1"
                                     << QStringList{"Command1", "Command3", "Command5", "tokutenyo", "helpyo",
                                                    "kotae(0)", "kotae(1)", "kotae(2)", "kotae(3)", "kotae(4)"};
        QTest::newRow("help window") << "Form2" << QStringList{"Command1"};
        QTest::newRow("ranking window with the name box") << "Form3"
                                                          << QStringList{"Text1", "Command1", "Command2"};
    }
    void focusGoesThroughTheControlsInTheirOrder()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        QWidget *top = shown->client(window)->window();
        auto *first = child<QWidget>(top, order.first());
        QStringList seen;
        QWidget *w = first;
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                seen << w->objectName();
            w = w->nextInFocusChain();
        } while (w != first && seen.size() <= order.size());
        QCOMPARE(seen, order);
        QCOMPARE(top->focusWidget(), first);
    }

    // With a question open, Tab takes the focus from button to button in that
    // order, through the answers that are shown and enabled only.
    void tabGoesThroughTheShownButtonsInTheirOrderWhileAQuestionIsOpen()
    {
        QTemporaryDir dir;
        Module1 shared;
        scriptedrandom rnd;
        recordingnotices notes;
        gamerun run(shared, notes, rnd, dir.path());
        Form1 &form = run.window();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        rnd.add({0.0f, 0.6f}); // the draws of one question, y = x
        auto *start = child<QPushButton>(&form, u"Command1"_s);
        QTest::mouseClick(start, Qt::LeftButton);
        start->setFocus();
        const QStringList order{"Command1", "Command3", "Command5", "tokutenyo", "helpyo",
                                "kotae(0)", "kotae(1)", "kotae(4)", "Command1"};
        QStringList seen;
        for (qsizetype i = 0; i < order.size(); ++i) {
            seen << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(seen, order);
    }
};

QTEST_MAIN(testdesign)
#include "test_design.moc"
