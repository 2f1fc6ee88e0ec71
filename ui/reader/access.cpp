#include "access.h"

#include "announcer.h"
#include "bound.h"
#include "readertable.h"
#include "spoken.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <span>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

using bound::textof;

// A window's or area's own order of reading: the objects listed, shown ones
// only; what they leave out (decoration, labels read as part of another) is
// not offered to the reader.
class pane final : public QAccessibleWidget {
public:
    pane(QWidget *w, QAccessible::Role role, std::function<QList<QObject *>()> items, QString name = {},
         std::function<QString()> description = {})
        : QAccessibleWidget(w, role), items(std::move(items)), name(std::move(name)), description(std::move(description))
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !name.isEmpty())
            return name;
        if (t == QAccessible::Description && description)
            return description();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return int(shown().size()); }
    QAccessibleInterface *child(int i) const override
    {
        const QList<QObject *> list = shown();
        return i >= 0 && i < list.size() ? QAccessible::queryAccessibleInterface(list.at(i)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        return c ? int(shown().indexOf(c->object())) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *c = child(i); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }

private:
    QList<QObject *> shown() const
    {
        QList<QObject *> list;
        for (QObject *o : items()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (o && (!w || !w->isHidden()))
                list << o;
        }
        return list;
    }
    std::function<QList<QObject *>()> items;
    QString name;
    std::function<QString()> description;
};

// A label read with a name made from what it shows (and from its neighbours).
class named final : public QAccessibleWidget {
public:
    named(QWidget *w, std::function<QString(const QWidget *)> name, QAccessible::Role role = QAccessible::StaticText)
        : QAccessibleWidget(w, role), name(std::move(name))
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return name(widget());
        return QAccessibleWidget::text(t);
    }

private:
    std::function<QString(const QWidget *)> name;
};

// The controls of in, in the order given, that it has.
QList<QObject *> children(QWidget *in, std::initializer_list<const layout::control *> controls)
{
    QList<QObject *> list;
    for (const layout::control *c : controls)
        if (QObject *o = bound::child(in, *c))
            list << o;
    return list;
}

QList<QObject *> children(QWidget *in, std::span<const layout::control> array)
{
    QList<QObject *> list;
    for (const layout::control &c : array)
        if (QObject *o = bound::child(in, c))
            list << o;
    return list;
}

// The rows of the array whose element 0 is first, as many as in has made.
QList<QObject *> rows(QWidget *in, const layout::control &first, int count)
{
    QList<QObject *> list;
    for (int i = 0; i < count; ++i)
        if (QObject *o = bound::child(in, bound::elementname(first, i)))
            list << o;
    return list;
}

// A menu item read by the name set for it (setname()); otherwise as Qt
// reads it. The menu or menu bar that holds it is its parent.
class menuitem final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    menuitem(QWidget *owner, QAction *a) : owner(owner), action(a) {}
    bool isValid() const override { return owner && action; }
    QObject *object() const override { return action; }
    QWindow *window() const override { return owner ? owner->window()->windowHandle() : nullptr; }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(owner); }
    int childCount() const override { return action && action->menu() ? 1 : 0; }
    QAccessibleInterface *child(int i) const override
    {
        return i == 0 && childCount() ? QAccessible::queryAccessibleInterface(action->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        return c && childCount() && c->object() == action->menu() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!action)
            return {};
        if (t == QAccessible::Name)
            return action->property(nameproperty).toString();
        if (t == QAccessible::Accelerator)
            return action->shortcut().toString(QKeySequence::NativeText);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        QRect r;
        if (auto *bar = qobject_cast<QMenuBar *>(owner))
            r = bar->actionGeometry(action);
        else if (auto *m = qobject_cast<QMenu *>(owner))
            r = m->actionGeometry(action);
        return r.isValid() ? QRect(owner->mapToGlobal(r.topLeft()), r.size()) : r;
    }
    QAccessible::Role role() const override
    {
        return action && action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!action || !owner)
            return s;
        s.disabled = !action->isEnabled();
        s.invisible = !action->isVisible() || owner->isHidden();
        s.focusable = true;
        s.checkable = action->isCheckable();
        s.checked = action->isChecked();
        s.hasPopup = action->menu() != nullptr;
        QAction *active = nullptr;
        if (auto *bar = qobject_cast<QMenuBar *>(owner))
            active = bar->activeAction();
        else if (auto *m = qobject_cast<QMenu *>(owner))
            active = m->activeAction();
        s.focused = s.hotTracked = active == action;
        return s;
    }

    QStringList actionNames() const override
    {
        if (!action || !action->isEnabled())
            return {};
        return {action->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString &name) override
    {
        if (!action || !action->isEnabled())
            return;
        if (name == pressAction()) {
            action->trigger();
        } else if (name == showMenuAction()) {
            if (auto *bar = qobject_cast<QMenuBar *>(owner))
                bar->setActiveAction(action);
            else if (auto *m = qobject_cast<QMenu *>(owner))
                m->setActiveAction(action);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    static constexpr const char *nameproperty = "readername";

private:
    QPointer<QWidget> owner;
    QPointer<QAction> action;
};

QAccessibleInterface *menuentry(QObject *o)
{
    auto *a = qobject_cast<QAction *>(o);
    if (!a || !a->property(menuitem::nameproperty).isValid())
        return nullptr;
    for (QObject *holder : a->associatedObjects())
        if (qobject_cast<QMenuBar *>(holder) || qobject_cast<QMenu *>(holder))
            return new menuitem(static_cast<QWidget *>(holder), a);
    return nullptr;
}

// A notice: a dialog read by its title and its text, which a reader says as
// it opens, in the words the message box was given (its accessible name and
// description); its buttons follow. As an alert, a reader would add the
// alert's role name, which is written in kanji, and read the labels' kanji.
QAccessibleInterface *noticebox(QObject *o)
{
    auto *box = qobject_cast<QMessageBox *>(o);
    if (!box)
        return nullptr;
    return new pane(box, QAccessible::Dialog, [box] {
        QList<QObject *> list;
        for (QAbstractButton *b : box->buttons())
            list << b;
        return list;
    }, QString(), [box] { return box->accessibleDescription(); });
}

QAccessibleInterface *formone(QObject *o)
{
    namespace l = layout::form1;
    if (QAccessibleInterface *i = mondaitable::accessible(o))
        return i;
    if (QAccessibleInterface *i = announcer::accessible(o))
        return i;
    auto *w = qobject_cast<QWidget *>(o);
    if (!w || !bound::inwindow(w, l::Form1))
        return nullptr;
    // The client area: the window's own child that holds the controls.
    if (!w->isWindow() && w->parentWidget() == w->window() && bound::child(w, l::Frame1)) {
        return new pane(w, QAccessible::Client, [w] {
            QList<QObject *> list = children(w, {&l::monbang});
            list << children(w, l::sikiyo);
            list << w->findChild<mondaitable *>();
            list << children(w, {&l::tokuten, &l::Frame1, &l::tokutenyo, &l::Command1, &l::Command3, &l::helpyo,
                                 &l::Command5});
            list << w->findChild<statusline *>(QString(), Qt::FindDirectChildrenOnly);
            return list;
        });
    }
    if (bound::is(w, l::Frame1)) {
        // The answers, under the frame's caption as a group's name.
        return new pane(w, QAccessible::Grouping, [w] { return children(w, l::kotae); }, w->accessibleName());
    }
    return nullptr;
}

QAccessibleInterface *formthree(QObject *o)
{
    namespace l = layout::form3;
    auto *w = qobject_cast<QWidget *>(o);
    if (!w || !bound::inwindow(w, l::Form3))
        return nullptr;
    if (w->isWindow()) {
        return new pane(w, QAccessible::Window, [w] {
            QList<QObject *> list = children(w, {&l::Label1, &l::enz0});
            list << rows(w, l::jyun, 5);
            list << children(w, {&l::Label3});
            list << rows(w, l::jyun1, 3);
            // The prompt is the name box's name.
            list << children(w, {&l::jikan9, &l::Text1, &l::Command1, &l::Command2});
            return list;
        });
    }
    if (!qobject_cast<QLabel *>(w))
        return nullptr;
    // A row of the best five: its rank, name and score as one line; the name
    // is the one typed, as it stands.
    if (const int i = bound::rowof(w, l::jyun); i >= 0) {
        return new named(w, [i](const QWidget *t) {
            // "ここです！" as it is said, without the mark the voice reads out.
            return reader::joined({t->accessibleName(),
                                   textof(bound::sibling(t, bound::elementname(l::namae, i))).remove(u'！').trimmed(),
                                   bound::sibling(t, bound::elementname(l::jikan, i))->accessibleName()});
        });
    }
    return nullptr;
}

// The help window reads as a dialog whose description is its texts in the
// words of spoken.h, which a reader says when it opens, before the button
// that has the focus; the extra time a teacher granted follows where it
// shows. The texts themselves are sections, not labels:
// a reader would say a dialog's labels instead, but only those of three
// words and more, counted by spaces, which Japanese does not write.
QAccessibleInterface *formtwo(QObject *o)
{
    namespace l = layout::form2;
    auto *w = qobject_cast<QWidget *>(o);
    if (!w || !bound::inwindow(w, l::Form2))
        return nullptr;
    static constexpr std::initializer_list<const layout::control *> texts{&l::Label2, &l::Label3, &l::Label4,
                                                                         &l::Label6, &l::Label7, &l::encho};
    if (w->isWindow()) {
        return new pane(
            w, QAccessible::Dialog,
            [w] {
                QList<QObject *> list = children(w, texts);
                list << children(w, {&l::Command1});
                return list;
            },
            QString(),
            [w] { return w->accessibleDescription(); });
    }
    // Read in flat review as the dialog says them.
    int n = 0;
    for (const layout::control *t : texts) {
        if (bound::is(w, *t)) {
            return new named(w, [n](const QWidget *l) {
                const QStringList parts = reader::helpparts();
                return n < parts.size() ? parts.at(n) : l->accessibleName();
            }, QAccessible::Section);
        }
        ++n;
    }
    return nullptr;
}

QAccessibleInterface *factory(const QString &, QObject *o)
{
    if (QAccessibleInterface *i = menuentry(o))
        return i;
    if (QAccessibleInterface *i = noticebox(o))
        return i;
    if (QAccessibleInterface *i = formone(o))
        return i;
    if (QAccessibleInterface *i = formtwo(o))
        return i;
    return formthree(o);
}

} // namespace

void reader::changed(QObject *o)
{
    QAccessibleEvent e(o, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

namespace {
QString &before()
{
    static QString words;
    return words;
}
QString &after()
{
    static QString words;
    return words;
}
} // namespace

void reader::withnextnotice(const QString &first, const QString &last)
{
    before() = first;
    after() = last;
}

QString reader::noticewords(const notice &n)
{
    return joined({std::exchange(before(), QString()), noticetext(n), std::exchange(after(), QString())});
}

void reader::setname(QAction *a, const QString &name)
{
    a->setProperty(menuitem::nameproperty, name);
}

void reader::install()
{
    static const bool once = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(once);
}
