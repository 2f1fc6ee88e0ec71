// How legible every text of the three windows is, measured as a pupil with
// low vision meets it: from the rendered pixels inside each text's place in
// the drawing, the ground is the colour most of them show and the ink the
// pixel that stands out most from it; their contrast is the WCAG ratio. In
// the high-contrast look every text reaches 4.5:1, large texts (18 pt and
// over) and disabled buttons 3:1. The design's own look is measured too,
// where the drawing itself puts some texts below that, and stays as drawn.

// GLib's header first: it uses "signals" as a name, which Qt's make a keyword.
#include <gio/gio.h>

#include "windowset.h"
#include "fakes.h"
#include "findcontrol.h"

#include "form1.h"
#include "form2.h"
#include "filethread.h"
#include "form3.h"
#include "look.h"

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// WCAG's relative luminance and contrast, written out here rather than
// taken from the program.
double luminance(QColor c)
{
    const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
double ratio(QColor a, QColor b)
{
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

struct measure {
    QColor ground;
    QColor body;         // the colour most of the other pixels show
    QColor ink;          // the colour most of the pixels that stand out most show
    double contrast = 1; // of the ink on the ground
    int inked = 0;       // pixels that stand out that much
};

// The ground is the colour most pixels show. A glyph's edges blend its ink
// with the ground, and the blend of two colours can stand out from the
// ground more than the ink itself (red on green: the furthest pixel of the
// list's title is a dark blend, not its red). So the ink is the colour most
// common among the pixels that stand out at least three quarters as much as
// the furthest: the black or white core of a text, however thin; a text in a
// colour no better than its blends measures as its blends, no better.
measure measured(const QImage &shot, QRect area)
{
    const qreal dpr = shot.devicePixelRatio();
    const QRect box = QRect(area.topLeft() * dpr, area.size() * dpr).intersected(shot.rect());
    QHash<QRgb, int> count;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++count[shot.pixel(x, y) | 0xFF000000];
    measure m;
    int most = 0;
    for (auto i = count.cbegin(); i != count.cend(); ++i)
        if (i.value() > most) {
            most = i.value();
            m.ground = QColor::fromRgb(i.key());
        }
    double furthest = 1;
    int bodycount = 0;
    for (auto i = count.cbegin(); i != count.cend(); ++i) {
        const double r = ratio(m.ground, QColor::fromRgb(i.key()));
        furthest = std::max(furthest, r);
        // Faint shades of the ground (a button's gradient, a menu bar's
        // edge) are no text.
        if (r >= 1.25 && i.value() > bodycount) {
            bodycount = i.value();
            m.body = QColor::fromRgb(i.key());
        }
    }
    int inkcount = 0;
    for (auto i = count.cbegin(); i != count.cend(); ++i) {
        const double r = ratio(m.ground, QColor::fromRgb(i.key()));
        if (r < 1.25 || r - 1 < 0.75 * (furthest - 1))
            continue;
        m.inked += i.value();
        if (i.value() > inkcount) {
            inkcount = i.value();
            m.ink = QColor::fromRgb(i.key());
            m.contrast = r;
        }
    }
    return m;
}

// The design's places, in twips, and what the windows show in them.
QRect twips(int left, int top, int width, int height)
{
    return QRect(QPoint(std::lround(left / 15.0), std::lround(top / 15.0)),
                 QSize(std::lround(width / 15.0), std::lround(height / 15.0)));
}

// A button's bevel is no text: its inside only.
QRect inside(QRect r)
{
    return r.adjusted(4, 4, -4, -4);
}

// The three windows, each text showing: a question open (or the buttons
// disabled before a game), the help window, the ranking window taking the
// name of a placed score.
struct windows : windowset {
    explicit windows(bool answering)
    {
        shared.timefactor = 1.5; // so that the extra time shows too
        openmain();
        const QStringList values{u"-2"_s, u"-1"_s, u" 0"_s, u" 1"_s, u" 2"_s, u" 4"_s, u" 2"_s, u" 0"_s, u"-2"_s, u"-4"_s};
        for (int i = 0; i < 10; ++i)
            form1->setmondai(i, values[i]);
        form1->setmonbang(u"第 2問"_s);
        form1->settokuten(u"10"_s);
        form1->settokutenyo(u" 10"_s);
        form1->setsikiyo(0, u"○"_s);
        form1->setsikiyo(1, u"×"_s);
        for (int i = 0; i < 5; ++i)
            form1->enablekotae(i, answering);
        form2 = std::make_unique<Form2>(form1, shared.timefactor);
        openranking(50);
        child<QLineEdit>(form3.get(), u"Text1"_s)->setText(u"たろう"_s);
    }
    QImage shot(const QString &window) const
    {
        if (window == u"Form1"_s)
            return form1->centralWidget()->grab().toImage();
        if (window == u"menus"_s)
            return form1->menuBar()->grab().toImage();
        return (window == u"Form2"_s ? static_cast<QWidget *>(form2.get()) : form3.get())->grab().toImage();
    }
};

void rows()
{
    QTest::addColumn<bool>("answering"); // a question open: the answer buttons enabled
    QTest::addColumn<QString>("window");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<double>("least");
    const double text = 4.5, large = 3, disabled = 3;
    const QRect frame = twips(2880, 2160, 5655, 2415);
    const auto inframe = [&](int l, int t, int w, int h) { return inside(twips(l, t, w, h).translated(frame.topLeft())); };
    QTest::newRow("an x value") << true << "Form1" << twips(3120, 360, 1095, 735) << large;
    QTest::newRow("a y value") << true << "Form1" << twips(7440, 1320, 1095, 735) << large;
    QTest::newRow("the x") << true << "Form1" << twips(2280, 120, 855, 975) << large;
    QTest::newRow("the y") << true << "Form1" << twips(2280, 1080, 855, 975) << large;
    QTest::newRow("the question label") << true << "Form1" << twips(960, 120, 1215, 435) << large;
    for (int i = 0; i < 5; ++i)
        QTest::addRow("question number %d", i + 1) << true << "Form1" << twips(120, 120 + 360 * i, 255, 375) << large;
    QTest::newRow("a right answer's mark") << true << "Form1" << twips(480, 120, 375, 375) << text;
    QTest::newRow("a wrong answer's mark") << true << "Form1" << twips(480, 480, 375, 375) << text;
    QTest::newRow("the points") << true << "Form1" << twips(120, 2160, 2655, 2415) << large;
    QTest::newRow("the score button") << true << "Form1" << inside(twips(120, 4680, 2655, 1215)) << large;
    // The caption's own ground, left of where the frame's border shows.
    QTest::newRow("the frame's caption") << true << "Form1" << twips(2970, 2160, 3000, 400) << large;
    for (bool on : {true, false}) {
        const char *state = on ? "enabled" : "disabled";
        const double least = on ? text : disabled;
        QTest::addRow("proportional, %s", state) << on << "Form1" << inframe(360, 600, 2415, 495) << least;
        QTest::addRow("inverse, %s", state) << on << "Form1" << inframe(3000, 600, 2415, 495) << least;
        QTest::addRow("neither, %s", state) << on << "Form1" << inframe(1200, 1800, 4215, 495) << least;
    }
    QTest::newRow("the start button") << true << "Form1" << inside(twips(2880, 4680, 2055, 855)) << large;
    QTest::newRow("the range button") << true << "Form1" << inside(twips(5160, 4680, 2175, 495)) << text;
    QTest::newRow("the help button") << true << "Form1" << inside(twips(7560, 4680, 975, 495)) << text;
    QTest::newRow("the quit button") << true << "Form1" << inside(twips(7080, 5280, 1455, 615)) << large;
    QTest::newRow("the menu bar") << true << "menus" << QRect(0, 0, 200, 18) << text;
    QTest::newRow("the help title") << true << "Form2" << twips(360, 240, 5550, 1095) << large;
    QTest::newRow("the help's first text") << true << "Form2" << twips(360, 1560, 5535, 1455) << text;
    QTest::newRow("the help's second text") << true << "Form2" << twips(360, 3240, 5535, 1815) << text;
    QTest::newRow("the help's ranges") << true << "Form2" << twips(360, 5280, 5535, 615) << text;
    QTest::newRow("the help's back button") << true << "Form2" << inside(twips(4680, 6000, 1095, 540)) << text;
    // Sized to its text, a little narrower than drawn in this face: the
    // part its text covers, without the window's ground beside it.
    QTest::newRow("the help's extra time") << true << "Form2" << twips(360, 6000, 4200, 540) << text;
    QTest::newRow("the list's title") << true << "Form3" << twips(120, 120, 1590, 405) << large;
    QTest::newRow("the reset button") << true << "Form3" << inside(twips(3240, 120, 732, 372)) << text;
    QTest::newRow("the range's heading") << true << "Form3" << twips(600, 600, 720, 285) << text;
    QTest::newRow("the range") << true << "Form3" << twips(1560, 600, 1695, 255) << text;
    QTest::newRow("the first rank") << true << "Form3" << twips(240, 1200, 372, 372) << text;
    QTest::newRow("the first name") << true << "Form3" << twips(960, 1200, 1935, 375) << text;
    QTest::newRow("the first score") << true << "Form3" << twips(3120, 1200, 615, 375) << text;
    QTest::newRow("your records (sized to its text too)") << true << "Form3" << twips(120, 3840, 1800, 315) << text;
    QTest::newRow("your first rank") << true << "Form3" << twips(2400, 3840, 375, 375) << text;
    QTest::newRow("your first score") << true << "Form3" << twips(3120, 3840, 615, 375) << text;
    QTest::newRow("this game's heading") << true << "Form3" << twips(240, 4440, 972, 252) << text;
    QTest::newRow("this game's score") << true << "Form3" << twips(480, 4800, 855, 375) << text;
    // Down to the name box, which covers the prompt's last pixel.
    QTest::newRow("the extra time by the name box") << true << "Form3" << twips(120, 5775, 1170, 390) << text;
    QTest::newRow("the name prompt") << true << "Form3" << twips(120, 5400, 3852, 360) << text;
    QTest::newRow("the name box") << true << "Form3" << inside(twips(1320, 5760, 1815, 405)) << text;
    QTest::newRow("the back button") << true << "Form3" << inside(twips(3240, 5760, 732, 372)) << text;
}

} // namespace

class testcontrast : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { look::sethighcontrast(false); }

    // The look a pupil gets: the setting's, or without one the desktop's
    // switch, which only a desktop session can have set. GSettings keeps the
    // switch in this process.
    void theHighContrastLookIsChosenBySettingOrDesktop_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<bool>("desktopswitch");
        QTest::addColumn<QByteArray>("desktop"); // XDG_CURRENT_DESKTOP
        QTest::addColumn<bool>("high");
        const int unset = int(settings::contrast::desktop), normal = int(settings::contrast::normal),
                  high = int(settings::contrast::high);
        QTest::newRow("GNOME asks") << unset << true << "GNOME"_ba << true;
        QTest::newRow("GNOME does not ask") << unset << false << "GNOME"_ba << false;
        QTest::newRow("the switch outside a desktop session") << unset << true << QByteArray() << false;
        QTest::newRow("contrast=high") << high << false << QByteArray() << true;
        QTest::newRow("contrast=normal where GNOME asks") << normal << true << "GNOME"_ba << false;
    }
    void theHighContrastLookIsChosenBySettingOrDesktop()
    {
        QFETCH(int, setting);
        QFETCH(bool, desktopswitch);
        QFETCH(QByteArray, desktop);
        QFETCH(bool, high);
        GSettingsSchemaSource *source = g_settings_schema_source_get_default();
        GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.a11y.interface", TRUE)
                                         : nullptr;
        if (!schema)
            QSKIP("the org.gnome.desktop.a11y.interface schema (gsettings-desktop-schemas) is not installed");
        g_settings_schema_unref(schema);
        GSettings *s = g_settings_new("org.gnome.desktop.a11y.interface");
        g_settings_set_boolean(s, "high-contrast", desktopswitch);
        g_object_unref(s);
        if (desktop.isEmpty())
            qunsetenv("XDG_CURRENT_DESKTOP");
        else
            qputenv("XDG_CURRENT_DESKTOP", desktop);
        QCOMPARE(look::chosen(settings::contrast(setting)), high);
    }

    void everyTextStandsOutInTheHighContrastLook_data() { rows(); }
    void everyTextStandsOutInTheHighContrastLook()
    {
        QFETCH(bool, answering);
        QFETCH(QString, window);
        QFETCH(QRect, area);
        QFETCH(double, least);
        look::sethighcontrast(true);
        windows w(answering);
        const measure m = measured(w.shot(window), area);
        const QString seen = u"%1 on %2: %3:1 over %4 px"_s.arg(m.ink.name(), m.ground.name())
                                 .arg(m.contrast, 0, 'f', 2)
                                 .arg(m.inked);
        QVERIFY2(m.inked >= 4, qPrintable(seen));
        QVERIFY2(m.contrast >= least, qPrintable(seen));
    }

    // An open menu, its first item chosen, the others not.
    void theMenusItemsStandOutInTheHighContrastLook()
    {
        look::sethighcontrast(true);
        windows w(true);
        auto *m1 = child<QMenu>(w.form1, u"m1"_s);
        m1->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(m1));
        const QList<QAction *> items{child<QAction>(w.form1, u"m1a"_s), child<QAction>(w.form1, u"m1c"_s)};
        m1->setActiveAction(items[0]);
        const QImage shot = m1->grab().toImage();
        m1->hide();
        for (QAction *a : items) {
            const measure m = measured(shot, m1->actionGeometry(a).adjusted(2, 1, -2, -1));
            const QString seen = a->text() + u": "_s + m.ink.name() + u" on "_s + m.ground.name() + u", "_s
                               + QString::number(m.contrast, 'f', 2) + u":1 over "_s + QString::number(m.inked) + u" px"_s;
            QVERIFY2(m.inked >= 4 && m.contrast >= 4.5, qPrintable(seen));
        }
    }

    // The design's own look, whatever the high-contrast look did before: the
    // large texts the drawing puts in colours of little contrast keep them,
    // read from the insides of their glyphs.
    void theDesignsLookKeepsItsOwnColours_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<double>("contrast");
        QTest::newRow("the question label, blue on red")
            << "Form1" << twips(960, 120, 1215, 435) << QColor(0xFF0000) << QColor(0x0000FF) << 2.15;
        QTest::newRow("the list's title, red on green")
            << "Form3" << twips(120, 120, 1590, 405) << QColor(0x008000) << QColor(0xFF0000) << 1.28;
        QTest::newRow("the help title, red on cyan")
            << "Form2" << twips(360, 240, 5550, 1095) << QColor(0x00FFFF) << QColor(0xFF0000) << 3.19;
    }
    void theDesignsLookKeepsItsOwnColours()
    {
        QFETCH(QString, window);
        QFETCH(QRect, area);
        QFETCH(QColor, ground);
        QFETCH(QColor, ink);
        QFETCH(double, contrast);
        {
            look::sethighcontrast(true);
            windows before(true);
            look::sethighcontrast(false);
        }
        windows w(true);
        const QImage shot = w.shot(window);
        const measure m = measured(shot, area);
        QCOMPARE(m.ground, ground);
        QCOMPARE(m.body, ink);
        QVERIFY2(std::abs(ratio(m.ground, m.body) - contrast) < 0.01, qPrintable(QString::number(ratio(m.ground, m.body))));
    }
};

int main(int argc, char **argv)
{
    // The desktop's switch lives in this process, where the test sets it.
    qputenv("GSETTINGS_BACKEND", "memory");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true); // as QTEST_MAIN does for the other window tests
    testcontrast t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_contrast.moc"
