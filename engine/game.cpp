/*
 * Runs a game of five questions by giving orders to the window and reacting to ticks and answers.
 * tick() and judge() both close a question, and then open the next through newquestion() or finish
 * in endgame(). The running score has no member of its own: it lives in the score button's text,
 * which judge() reads back and endgame() copies to shared.lastscore.
 */
#include "game.h"

#include "numtext.h"

#include <cmath>

game::game(gamewindow &window, notices &box, randomsource &rnd, Module1 &shared)
    : window(window), box(box), rnd(rnd), shared(shared)
{
}

void game::load()
{
    window.setinterval(0);
    rnd.randomize();
    for (int i = 0; i < rangecount; ++i)
        rangenames[i] = QString::fromUtf16(rangecaptions[i]);
    q = question(); // rows 0 to 2 of xtable
    setanswers(false);
    window.showkotae(linear, false);
    window.showkotae(square, false);
    for (int i = 0; i < rangecount; ++i)
        window.setrangecheck(i, i == 0);
    shared.xrange = 0;
    window.setrangebutton(rangebuttontext());
}

void game::startgame()
{
    for (int i = 0; i < questions; ++i)
        window.setsikiyo(i, QString());
    setanswers(true);
    qnum = 0;
    shared.entered = 0;
    window.settokutenyo(numtext(0));
    window.scored(0);
    newquestion();
}

void game::newquestion()
{
    points = 10;
    window.settokuten(numtext(points).right(2)); // "10" has no room for the sign
    window.counted(points);
    window.setinterval(tickinterval());
    qnum = int16::add(qnum, 1);
    window.setmonbang(QStringLiteral(u"第") + numtext(qnum) + QStringLiteral(u"問"));
    drawquestion();
}

int game::tickinterval() const
{
    return int(std::lround(tickms * shared.timefactor));
}

void game::drawquestion()
{
    // Has to come first: it sets the kind, the coefficients and, on the random range, the x row
    // that yof() and xtable give below.
    const auto cells = q.drawquestion(shared.xrange, rnd);
    for (int i = 0; i < 10; ++i)
        window.setmondai(i, cells[i]);
    std::array<std::optional<double>, 5> y;
    for (int i = 0; i < 5; ++i)
        y[i] = q.yof(q.xtable[shared.xrange][i]);
    window.asked(qnum, shared.xrange, q.xtable[shared.xrange], y);
}

void game::tick()
{
    points = int16::sub(points, 1);
    // The tenth tick shows 0 and the question stays open; only the eleventh reaches -1, which is
    // not shown.
    if (points != -1) {
        window.settokuten(numtext(points));
        window.counted(points);
        return;
    }
    window.setsikiyo(qnum - 1, QStringLiteral(u"×"));
    window.beep();
    // Stopped before endgame(), whose modal ranking window would otherwise stay open with the
    // countdown running.
    window.setinterval(0);
    if (qnum == questions) {
        setanswers(false);
        endgame();
    } else {
        newquestion();
    }
}

void game::judge(int i)
{
    // load() hides the linear and square buttons, so the quadratic button is the right answer for
    // those two kinds as well.
    const bool right = i == q.kind || (i == quadratic && (q.kind == linear || q.kind == square));
    if (right) {
        window.setsikiyo(qnum - 1, QStringLiteral(u"○"));
        // Adds the two numbers on screen: points " 7" and score " 25" give 32. Both texts must
        // therefore stay readable by readnum(). Five questions of at most 10 points keep the sum
        // within 50.
        const double score = readnum(window.tokuten()) + readnum(window.tokutenyo());
        window.settokutenyo(numtext(score));
        window.scored(i16(score));
    } else {
        window.setsikiyo(qnum - 1, QStringLiteral(u"×"));
    }
    window.setinterval(0);
    window.beep();
    if (qnum != questions) {
        newquestion();
        return;
    }
    setanswers(false);
    endgame();
    box.show(notes::restart());
}

void game::endgame()
{
    // Stored before the ranking window opens, because showranking() returns only once that window
    // has closed.
    shared.lastscore = readnum16(window.tokutenyo());
    window.showranking();
}

void game::setanswers(bool on)
{
    for (int i = 0; i < 5; ++i)
        window.enablekotae(i, on);
}
