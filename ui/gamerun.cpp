#include "gamerun.h"

#include "access.h"
#include "centring.h"
#include "form2.h"
#include "form3.h"
#include "spoken.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QWindow>
#include <utility>

gamerun::gamerun(Module1 &shared, notices &box, randomsource &rnd, rankplace programdir, filework *work)
    : shared(shared), box(box, this), programdir(std::move(programdir)),
      ownwork(work ? nullptr : std::make_unique<filethread>()), work(work ? *work : *ownwork),
      main(std::make_unique<Form1>(shared, this->box, rnd, *this))
{
    this->box.whenclosed([this] { showdueranking(); });
    // While a game's ranking window is due or open, the greeting waits for
    // its end, which gives it.
    greeter = new greeting(
        main.get(), main->centralWidget(), [this](const QWindow *w) { return whose(w); }, [this] { startnotice(); },
        [this] { return rankingdue || inranking; });
}

gamerun::~gamerun()
{
    delete form3.data();
}

void gamerun::show()
{
    centreonscreen(main.get());
    main->show();
}

Form3 *gamerun::loadranking()
{
    auto *f = new Form3(shared, box, work, programdir);
    centreon(f, main.get());
    form3 = f;
    connect(f, &Form3::unloaded, this, [this, f] {
        // A view window still saving when a game's end made the next one
        // goes later, behind that one, which keeps the focus.
        if (form3 != f)
            return;
        form3.clear();
        // As on a desktop where closing the active window activates the one
        // it came from: a player who was in the ranking window (or in its
        // reset question) comes back to the main window.
        const bool wasactive = f->isModal() || greeter->last() == where::ranking;
        // The modal window's end is greeted by showranking() itself, so the
        // activation that follows must find it answered, however soon it
        // comes.
        if (f->isModal())
            greeter->greeted();
        // A game's end that waited for this window's notice brings the
        // ranking window next, which takes the focus itself.
        if (wasactive && !rankingdue)
            main->activateWindow();
    });
    return f;
}

void gamerun::viewlist()
{
    shared.lastscore = 0;
    if (!form3) {
        loadranking()->show();
        return;
    }
    // One window: shown again, it comes forward and is not loaded again.
    form3->show();
    form3->raise();
    form3->activateWindow();
}

void gamerun::showranking()
{
    // The countdown ticks on inside a notice's loop, whose asker (the
    // ranking window's reset, say) is still on the stack and must find its
    // window there when the notice returns. The game's end waits for it.
    if (box.open()) {
        rankingdue = true;
        duescore = shared.lastscore;
        return;
    }
    // The last question's mark is on the screen before the ranking window is
    // built: loading the list and making the window take several milliseconds.
    QCoreApplication::sendPostedEvents(main.get(), QEvent::UpdateRequest);
    // Open for viewing, the window placed nothing: it leaves as by "戻る"
    // (still reading, at once) and is loaded anew to place this game's
    // score and take the name.
    if (form3)
        form3->back();
    Form3 *f = loadranking();
    f->setWindowModality(Qt::ApplicationModal);
    // A name the store took is confirmed before the start notice that
    // follows, in its words, as it was stored.
    connect(f, &Form3::unloaded, this, [f] {
        if (const std::optional<QString> name = f->savedname())
            reader::withnextnotice(reader::savedsaid(*name));
    });
    QEventLoop modal;
    connect(f, &Form3::unloaded, &modal, &QEventLoop::quit);
    f->show();
    inranking = true;
    modal.exec(QEventLoop::DialogExec);
    inranking = false;
    // The main window is active again now that the ranking window has gone.
    // Its start notice comes here, before the game goes on to the restart
    // notice.
    startnotice();
}

void gamerun::showdueranking()
{
    if (!rankingdue || box.open())
        return;
    rankingdue = false;
    shared.lastscore = duescore; // a viewing of the list in between set it to 0
    main->showranking();
}

void gamerun::showhelp()
{
    if (!form2) {
        form2 = std::make_unique<Form2>(main.get(), shared.timefactor);
        centreon(form2.get(), main.get());
    }
    form2->show();
    form2->raise();
    form2->activateWindow();
}

void gamerun::quit()
{
    // Not QCoreApplication::quit(): that first closes every window, and the
    // ranking window's close would store a pending name. exit() only stops
    // the event loop; main() returns and the windows go without a close.
    // Whatever was going on when the loops end (a modal ranking window
    // returning, say) shows no more notices.
    box.stop();
    QCoreApplication::exit(0);
}

void gamerun::startnotice()
{
    // Until a game has been played, a reader hears the keys with it.
    if (!main->played())
        reader::withnextnotice(QString(), reader::keyssaid());
    box.show(notes::start());
}

gamerun::where gamerun::whose(const QWindow *w) const
{
    if (!w)
        return where::elsewhere;
    if (w == main->windowHandle())
        return where::main;
    if (form2 && w == form2->windowHandle())
        return where::help;
    if (form3 && w == form3->windowHandle())
        return where::ranking;
    return where::elsewhere;
}
