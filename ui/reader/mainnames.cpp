#include "mainnames.h"

#include "access.h"
#include "bound.h"
#include "spoken.h"

#include <QAction>
#include <QMenu>
#include <utility>

using namespace Qt::Literals::StringLiterals;
namespace l = layout::form1;

void reader::namemain(QWidget *w, QWidget *client)
{
    w->setAccessibleName(u"1ねん ソミルタ"_s);
    const std::pair<const layout::control *, const char16_t *> named[] = {
        {&l::monbang, u"ばんごう"}, {&l::tokuten, u"てんすう"}, {&l::tokutenyo, u"とくてん"},
        {&l::Frame1, u"エックスと ワイの かんけいは"}, {&l::helpyo, u"せつめい"}, {&l::Command5, u"しゅうりょう"}};
    for (const auto &[c, name] : named)
        if (QWidget *o = bound::child(client, *c))
            o->setAccessibleName(QString::fromUtf16(name));
    for (int i = 0; i < 5; ++i)
        if (QWidget *o = bound::child(client, l::sikiyo[i]))
            o->setAccessibleName(markname(i, QString()));
    // スタート says its name and nothing more: a description would be read
    // after it, and Enter pressed before the reader has cut it would have the
    // first table wait behind it. The keys come with the start notice before
    // the first game, in the answers' names and in the help.

    const std::pair<const char *, const char16_t *> items[] = {
        {"m1a", u"スタート"}, {"m1c", u"いちらん"}, {"m1d", u"しゅうりょう"}, {"m5c", u"せつめい"}};
    for (const auto &[object, name] : items)
        if (auto *a = w->findChild<QAction *>(QLatin1String(object)))
            setname(a, QString::fromUtf16(name));
    for (int i = 0; i < 4; ++i)
        if (auto *a = w->findChild<QAction *>(u"en(%1)"_s.arg(i)))
            setname(a, rangename(i));
    for (QMenu *m : w->findChildren<QMenu *>())
        setname(m->menuAction(), m->objectName() == u"m4" ? u"エックスの あたい"_s : m->title());
}

void reader::nameanswers(QWidget *client)
{
    QWidget *frame = bound::child(client, l::Frame1);
    int key = 0;
    for (int i = 0; i < 5; ++i)
        if (QWidget *k = bound::child(frame, l::kotae[i]))
            k->setAccessibleName(answername(i, k->isHidden() ? 0 : ++key));
}
