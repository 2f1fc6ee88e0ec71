// The windows drawn twice as large, as a pupil's own setting "scale=2" asks
// and the program applies it (before the application object, as
// QT_SCALE_FACTOR): on a screen of 1920 × 1200 pixels, every window keeps its
// layout in twice the pixels, every text fits its control, and the main
// window opens in the middle of the screen at a device pixel ratio of 2.

#include "windowset.h"
#include "fakes.h"
#include "findcontrol.h"

#include "centring.h"
#include "controls.h"
#include "fonts.h"
#include "form1.h"
#include "form2.h"
#include "filethread.h"
#include "form3.h"
#include "look.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

struct windows : windowset {
    windows()
    {
        shared.timefactor = 1.5;
        openmain();
        form2 = std::make_unique<Form2>(form1, shared.timefactor);
        openranking(50);
    }
};

} // namespace

class testscale final : public QObject {
    Q_OBJECT

private slots:
    void theWindowsAreDrawnInTwiceThePixels_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("size"); // the client area, in the design's pixels
        QTest::newRow("main window") << "Form1" << QSize(580, 401);
        QTest::newRow("help window") << "Form2" << QSize(406, 491); // with its row for the keys
        QTest::newRow("ranking window") << "Form3" << QSize(272, 418);
    }
    void theWindowsAreDrawnInTwiceThePixels()
    {
        QFETCH(QString, window);
        QFETCH(QSize, size);
        windows w;
        QWidget *client = window == u"Form1"_s ? w.form1->centralWidget()
                        : window == u"Form2"_s ? static_cast<QWidget *>(w.form2.get())
                                               : w.form3.get();
        QCOMPARE(client->size(), size);
        const QImage shot = client->grab().toImage();
        QCOMPARE(shot.devicePixelRatio(), 2.0);
        QCOMPARE(shot.size(), size * 2);
    }

    // Every text inside its control, at the scaled fonts' own metrics: the
    // labels' texts, the buttons' inside their bevel, the wrapped texts'
    // lines within their height, the points and the widest table values.
    void everyTextFitsItsControl()
    {
        if (!gothicinstalled())
            QSKIP("needs the Japanese Gothic face (fonts-ipafont-gothic)");
        windows w;
        w.form1->settokuten(u"10"_s);
        for (int i = 0; i < 10; ++i)
            w.form1->setmondai(i, i < 5 ? u"-112"_s : u" 732"_s);
        w.form1->settokutenyo(u" 50"_s);
        const QList<QWidget *> tops{w.form1->centralWidget(), w.form2.get(), w.form3.get()};
        int checked = 0;
        for (QWidget *top : tops)
            for (QWidget *c : top->findChildren<QWidget *>()) {
                if (auto *wrapped = dynamic_cast<wraplabel *>(c)) {
                    QVERIFY2(wrapped->textheight() <= c->height(), qPrintable(c->objectName()));
                    ++checked;
                    continue;
                }
                QString text;
                int has = 0;
                if (auto *l = qobject_cast<QLabel *>(c)) {
                    text = l->text();
                    has = l->contentsRect().width();
                } else if (auto *b = qobject_cast<QPushButton *>(c)) {
                    text = b->text();
                    has = b->width() - 4;
                }
                if (text.isEmpty())
                    continue;
                const int needs = c->fontMetrics().horizontalAdvance(text);
                QVERIFY2(needs <= has, qPrintable(c->objectName() + u' ' + text + u' ' + QString::number(needs) + u'>'
                                                  + QString::number(has)));
                ++checked;
            }
        QVERIFY(checked > 40);
    }

    void theMainWindowOpensInTheMiddleOfTheScreen()
    {
        windows w;
        QCOMPARE(w.form1->screen()->devicePixelRatio(), 2.0);
        centreonscreen(w.form1);
        w.form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form1));
        QCOMPARE(w.form1->devicePixelRatioF(), 2.0);
        const QRect screen = w.form1->screen()->availableGeometry();
        QCOMPARE(screen.size(), QSize(960, 600));
        const QPoint off = w.form1->frameGeometry().center() - screen.center();
        QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                 qPrintable(u"%1, %2 px off"_s.arg(off.x()).arg(off.y())));
    }
};

int main(int argc, char **argv)
{
    // The pupil's own setting, read from where the program reads it.
    QTemporaryDir home;
    const QString conf = home.filePath(u"tovak.org/somiruta.conf"_s);
    QDir().mkpath(QFileInfo(conf).path());
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly) || f.write("[General]\nscale=2\n") < 0)
        return 1;
    f.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    qunsetenv("QT_SCALE_FACTOR");
    // A screen of 1920 × 1200 pixels, so that the doubled window fits on it.
    const QString screens = home.filePath(u"screens.json"_s);
    QFile s(screens);
    if (!s.open(QIODevice::WriteOnly)
        || s.write(R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": 1920, "height": 1200, "logicalDpi": 96}]})") < 0)
        return 1;
    s.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));

    look::scalewindows(settings::scale(settings::sources::standard()));
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true); // as QTEST_MAIN does for the other window tests
    testscale t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_scale.moc"
