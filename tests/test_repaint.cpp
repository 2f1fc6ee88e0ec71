// The countdown's repaint of the points label, on the offscreen platform,
// whose screen grabs read the window's backing store: a tick repaints every
// pixel that it changes, and little more, so that the image sent to the X
// server stays small.

#include "fakes.h"
#include "findcontrol.h"

#include "form1.h"
#include "gamerun.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The region of every repaint of the widget it watches.
class paintwatch final : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(e)->region();
        return false;
    }
};

// What the window's backing store holds where w is: what the screen shows.
QImage shown(QWidget *w)
{
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    return w->screen()->grabWindow(w->window()->winId(), at.x(), at.y(), w->width(), w->height()).toImage();
}

// Linux lets a process write to a Unix socket again at once only while less
// than a quarter of its send buffer (212 992 bytes by default) is queued.
constexpr int socketquarter = 212992 / 4;

} // namespace

class testrepaint final : public QObject {
    Q_OBJECT

private slots:
    void tickRepaintsThePixelsItChangesAndNotTheWholeLabel()
    {
        QTemporaryDir dir;
        Module1 shared;
        scriptedrandom rnd;
        recordingnotices notes;
        gamerun run(shared, notes, rnd, dir.path());
        Form1 &form = run.window();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QLabel *tokuten = child<QLabel>(&form, QStringLiteral("tokuten"));
        QTimer *timer = child<QTimer>(&form, QStringLiteral("Timer1"));
        rnd.add({0.0f, 0.6f}); // the first question: y = x
        QTest::mouseClick(child<QPushButton>(&form, QStringLiteral("Command1")), Qt::LeftButton);
        QTRY_COMPARE(tokuten->text(), QStringLiteral("10"));
        paintwatch watch;
        tokuten->installEventFilter(&watch);
        QTest::qWait(50);

        for (int points = 9; points >= 0; --points) {
            watch.painted = QRegion();
            QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
            QCOMPARE(tokuten->text(), QStringLiteral(" %1").arg(points));
            QTRY_VERIFY2(!watch.painted.isEmpty(), qPrintable(tokuten->text()));
            const QRect r = watch.painted.boundingRect();
            // What the tick left on the screen is what painting the whole
            // label shows: no pixel of the old points is left over.
            const QImage aftertick = shown(tokuten);
            tokuten->repaint();
            const QImage whole = shown(tokuten);
            QVERIFY(!whole.isNull());
            int stale = 0;
            for (int y = 0; y < whole.height(); ++y)
                for (int x = 0; x < whole.width(); ++x)
                    stale += aftertick.pixel(x, y) != whole.pixel(x, y);
            QVERIFY2(stale == 0, qPrintable(QStringLiteral("%1 pixels left over at %2").arg(stale).arg(tokuten->text())));
            // From 9 on, one digit changes: its image fits in what the
            // socket takes at once, where the whole label does not.
            if (points < 9)
                QVERIFY2(r.width() * r.height() * 4 < socketquarter,
                         qPrintable(QStringLiteral("%1 × %2 repainted at %3").arg(r.width()).arg(r.height()).arg(tokuten->text())));
        }
        QVERIFY(tokuten->width() * tokuten->height() * 4 > socketquarter);
    }
};

QTEST_MAIN(testrepaint)
#include "test_repaint.moc"
