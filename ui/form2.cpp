/*
 * Builds the help window whole in its constructor, texts and spoken names together, so that later
 * showings need no set-up; its button then only swaps this window for the main one.
 */
#include "form2.h"

#include "access.h"
#include "controls.h"
#include "extratime.h"
#include "spoken.h"

// Without a Qt parent, this window isn't deleted with the main window, which must outlive it
// because back() uses the plain pointer.
Form2::Form2(QWidget *mainwindow, double timefactor) : QWidget(nullptr, Qt::Window), mainwindow(mainwindow)
{
    namespace l = layout::form2;
    reader::install();
    dresswindow(this, l::Form2);
    ui.Label2 = makewraplabel(this, l::Label2);
    ui.Label3 = makewraplabel(this, l::Label3);
    ui.Label4 = makewraplabel(this, l::Label4);
    ui.Label6 = makewraplabel(this, l::Label6);
    ui.Label7 = makewraplabel(this, l::Label7);
    ui.Command1 = makebutton(this, l::Command1);
    if (timefactor != 1) {
        QLabel *encho = makewraplabel(this, l::encho);
        encho->setText(extratime::helptext(timefactor));
        encho->setAccessibleName(reader::extratimesaid(timefactor));
    }
    // What a reader says as the window opens: its texts, and the extra time.
    setAccessibleDescription(reader::joined({reader::helpsaid(), reader::extratimesaid(timefactor)}));
    setAccessibleName(QStringLiteral(u"せつめい"));
    ui.Command1->setAccessibleName(QStringLiteral(u"もどる"));
    connect(ui.Command1, &QPushButton::clicked, this, &Form2::back);
    ui.Command1->setFocus();
}

void Form2::back()
{
    // Shown before this window hides, so that one of the two is on the screen throughout.
    mainwindow->show();
    mainwindow->raise();
    mainwindow->activateWindow();
    hide();
}
