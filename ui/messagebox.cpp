#include "messagebox.h"

#include "access.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

notice::answer messagebox::show(const notice &n)
{
    QString text = n.text;
    text.replace(QLatin1Char('\r'), QLatin1Char('\n')); // a notice breaks its lines with a lone CR
    const bool ask = n.choice == notice::okcancel;
    // Made on the heap and watched: a window that goes while its notice is
    // open takes the notice with it, and the notice then counts as Cancel.
    QPointer<QMessageBox> box =
        new QMessageBox(n.kind == notice::question ? QMessageBox::Question : QMessageBox::Warning, n.title, text,
                        ask ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    // Read by a screen reader in the words its voice can say.
    box->setAccessibleName(reader::noticetitle(n));
    box->setAccessibleDescription(reader::noticewords(n));
    box->setDefaultButton(ask && n.defaultbutton == notice::cancelbutton ? QMessageBox::Cancel : QMessageBox::Ok);
    const int answer = box->exec();
    const bool ok = box && answer == QMessageBox::Ok;
    delete box.data();
    return ok ? notice::okbutton : notice::cancelbutton;
}
