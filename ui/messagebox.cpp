#include "messagebox.h"

#include <QApplication>
#include <QMessageBox>

notice::answer messagebox::show(const notice &n)
{
    QString text = n.text;
    text.replace(QLatin1Char('\r'), QLatin1Char('\n')); // a notice breaks its lines with a lone CR
    const bool ask = n.choice == notice::okcancel;
    QMessageBox box(n.kind == notice::question ? QMessageBox::Question : QMessageBox::Warning, n.title, text,
                    ask ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(ask && n.defaultbutton == notice::cancelbutton ? QMessageBox::Cancel : QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? notice::okbutton : notice::cancelbutton;
}
