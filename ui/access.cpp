/*
 * Gives Qt's accessibility the interfaces a screen reader meets in the three windows, chosen by
 * which layout entry an object matches. install() registers factory(), which Qt calls for an
 * object whose interface it needs; factory() tries formone(), formtwo() and formthree() in turn,
 * and null from all of them leaves the object to Qt. Containers get a pane, which sets the reading
 * order, and single labels get a named, which composes the spoken text. Both hold functions
 * instead of results, so lists and most names are worked out from the controls at the moment a
 * reader asks.
 */
#include "access.h"

#include "announcer.h"
#include "bound.h"
#include "readertable.h"
#include "spoken.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QMainWindow>
#include <functional>
#include <span>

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
    // An empty name or a missing description function falls through to what Qt itself says for the
    // widget.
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
        // The list is taken once, so that the range check and the access see the same objects even
        // if a control is hidden between two calls.
        const QList<QObject *> list = shown();
        return i >= 0 && i < list.size() ? QAccessible::queryAccessibleInterface(list.at(i)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        // Positions count in shown(), as in child(), so the two stay inverse to each other; a null
        // interface or an object left out gives -1.
        return c ? int(shown().indexOf(c->object())) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The first hit in reading order wins where rectangles overlap. An object with an empty
        // rectangle, such as the status line, is never hit and is reached by index only.
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *c = child(i); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }

private:
    // Drops null entries, which findChild() can put in the list. isHidden() is true only for a
    // widget hidden itself, so controls still count while their window is not yet shown; objects
    // that are no widgets have no such state and stay in.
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
    // A control that in does not have is skipped, so the later ones move up and the order holds.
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
    // count is an upper limit: with 5 asked for and elements 0 to 2 made, the list has three rows.
    for (int i = 0; i < count; ++i)
        if (QObject *o = bound::child(in, bound::elementname(first, i)))
            list << o;
    return list;
}

QAccessibleInterface *formone(QObject *o)
{
    namespace l = layout::form1;
    // These two come before the cast to QWidget, because the announcer and its status line are
    // plain QObjects and would be turned away there.
    if (QAccessibleInterface *i = mondaitable::accessible(o))
        return i;
    if (QAccessibleInterface *i = announcer::accessible(o))
        return i;
    auto *w = qobject_cast<QWidget *>(o);
    if (!w || !bound::inwindow(w, l::Form1))
        return nullptr;
    // The main window's contents hang on its central widget, so the reading order is given to that
    // and not to the window itself.
    if (auto *main = qobject_cast<QMainWindow *>(w->parentWidget()); main && main->centralWidget() == w) {
        return new pane(w, QAccessible::Client, [w] {
            QList<QObject *> list = children(w, {&l::monbang});
            list << children(w, l::sikiyo);
            list << w->findChild<mondaitable *>();
            list << children(w, {&l::tokuten, &l::Frame1, &l::tokutenyo, &l::Command1, &l::Command3, &l::helpyo,
                                 &l::Command5});
            // Looked for among direct children only, so the announcer must be made with this
            // central widget as its parent; the status line's interface names the same widget as
            // its parent in turn.
            list << w->findChild<statusline *>(QString(), Qt::FindDirectChildrenOnly);
            return list;
        });
    }
    if (bound::is(w, l::Frame1)) {
        // The answers, under the frame's caption as a group's name.
        const auto *caption = w->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        // The caption is read once, when this interface is made, unlike the label names below,
        // which follow the text.
        return new pane(w, QAccessible::Grouping, [w] { return children(w, l::kotae); },
                        caption ? caption->text() : QString());
    }
    // Buttons and other controls keep Qt's own interface; from here on only labels are renamed.
    if (!qobject_cast<QLabel *>(w))
        return nullptr;
    if (bound::is(w, l::tokuten))
        return new named(w, [](const QWidget *t) { return reader::pointsname(textof(t)); });
    // Takes out the plain spaces within the text, so that "1 2" would be read as "12".
    if (bound::is(w, l::monbang))
        return new named(w, [](const QWidget *t) { return textof(t).remove(u' '); });
    if (const int i = bound::element(w, l::sikiyo); i >= 0)
        return new named(w, [i](const QWidget *t) { return reader::markname(i, textof(t)); });
    return nullptr;
}

QAccessibleInterface *formthree(QObject *o)
{
    namespace l = layout::form3;
    auto *w = qobject_cast<QWidget *>(o);
    if (!w || !bound::inwindow(w, l::Form3))
        return nullptr;
    if (w->isWindow()) {
        // Only the rank labels stand for the rows. The name and score labels, and the captions
        // Label4 and Label2, are left out here because the names made below already contain them;
        // listing them too would have them read twice.
        return new pane(w, QAccessible::Window, [w] {
            QList<QObject *> list = children(w, {&l::Label1, &l::enz0});
            list << rows(w, l::jyun, 5);
            list << children(w, {&l::Label3});
            list << rows(w, l::jyun1, 3);
            list << children(w, {&l::jikan9, &l::Label6, &l::Text1, &l::Command1, &l::Command2});
            return list;
        });
    }
    if (!qobject_cast<QLabel *>(w))
        return nullptr;
    if (const int i = bound::rowof(w, l::jyun); i >= 0) {
        // A row of the best five: its rank, name and score as one line.
        return new named(w, [i](const QWidget *t) {
            // Row i joins the elements with the same index: for i = 1 the texts of jyun, namae and
            // jikan number 1. Since two of them belong to other labels, a change there needs
            // reader::changed() on the rank label.
            return reader::rankname(textof(t), textof(bound::sibling(t, bound::elementname(l::namae, i))),
                                    textof(bound::sibling(t, bound::elementname(l::jikan, i))));
        });
    }
    // The second list has no names beside its scores, so the name is passed empty.
    if (const int i = bound::rowof(w, l::jyun1); i >= 0) {
        return new named(w, [i](const QWidget *t) {
            return reader::rankname(textof(t), QString(), textof(bound::sibling(t, bound::elementname(l::jikan1, i))));
        });
    }
    // The caption is put in front of the label's own text, as one name.
    if (bound::is(w, l::enz0)) {
        return new named(w, [](const QWidget *t) {
            return reader::joined({textof(bound::sibling(t, l::Label4)), textof(t)});
        });
    }
    if (bound::is(w, l::jikan9)) {
        return new named(w, [](const QWidget *t) {
            return reader::joined({textof(bound::sibling(t, l::Label2)), reader::spoken(textof(t)) + u"点"_s});
        });
    }
    return nullptr;
}

// The help window reads as a dialog whose description is its texts, which
// a reader says when it opens, before the button that has the focus. The
// texts are sections, not labels: a reader would say a dialog's labels instead, but
// only those of three words and more, counted by spaces, which Japanese
// does not write.
QAccessibleInterface *formtwo(QObject *o)
{
    namespace l = layout::form2;
    auto *w = qobject_cast<QWidget *>(o);
    if (!w || !bound::inwindow(w, l::Form2))
        return nullptr;
    // Static, because the functions given to the pane run long after this call has returned. The
    // one list serves the children, the description and the choice of sections, which keeps their
    // order and content the same.
    static constexpr std::initializer_list<const layout::control *> texts{&l::Label2, &l::Label3, &l::Label4,
                                                                         &l::Label6, &l::Label7};
    if (w->isWindow()) {
        return new pane(
            w, QAccessible::Dialog,
            [w] {
                QList<QObject *> list = children(w, texts);
                list << children(w, {&l::Command1});
                return list;
            },
            QString(),
            [w] {
                // Put together anew at each request: each text is trimmed, then all are joined
                // with single spaces in reading order.
                QStringList all;
                for (QObject *t : children(w, texts))
                    all << textof(qobject_cast<QWidget *>(t)).trimmed();
                return all.join(u' ');
            });
    }
    for (const layout::control *t : texts)
        if (bound::is(w, *t))
            return new named(w, [](const QWidget *l) { return textof(l); }, QAccessible::Section);
    return nullptr;
}

// The class name Qt passes is ignored; the object itself decides. Each of the three functions must
// return null for what it does not know, or the later ones and Qt's own interfaces would not be
// reached.
QAccessibleInterface *factory(const QString &, QObject *o)
{
    if (QAccessibleInterface *i = formone(o))
        return i;
    if (QAccessibleInterface *i = formtwo(o))
        return i;
    return formthree(o);
}

} // namespace

// The event carries no text: a reader told of it asks for the name again, which then reads the
// labels as they are now. So call this after the new text is set, with the object whose name
// contains it, not the neighbour that changed.
void reader::changed(QObject *o)
{
    QAccessibleEvent e(o, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

void reader::install()
{
    // The initialiser of a local static runs at the first call only, which is what makes repeated
    // calls harmless.
    static const bool once = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(once);
}
