#include "access.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace reader {

QString spoken(const QString &shown)
{
    QString t = shown.trimmed();
    if (t.size() > 1 && t.front() == u'-' && t.at(1).isDigit())
        t.front() = QChar(0x2212);
    return t;
}

static bool isnumber(const QString &t)
{
    const QString s = t.trimmed();
    return !s.isEmpty() && (s.front().isDigit() || (s.size() > 1 && s.front() == u'-' && s.at(1).isDigit()));
}

static QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(u' ');
}

QString cellname(const QString &header, const QString &shown)
{
    return joined({header, spoken(shown)});
}

QString pointsname(const QString &shown)
{
    return isnumber(shown) ? u"点数 "_s + spoken(shown) : u"点数"_s;
}

QString scorename(const QString &shown)
{
    return isnumber(shown) ? u"得点 "_s + spoken(shown) : shown;
}

QString markname(int i, const QString &shown)
{
    QString state = u"まだ"_s;
    if (shown == u"○")
        state = u"○ 正解"_s;
    else if (shown == u"×")
        state = u"× 不正解"_s;
    return QString::number(i + 1) + u"問目 "_s + state;
}

QString rankname(const QString &rank, const QString &name, const QString &score)
{
    return joined({spoken(rank) + u"位"_s, name.trimmed(), isnumber(score) ? spoken(score) + u"点"_s : QString()});
}

} // namespace reader

announcer::announcer(QObject *parent) : QObject(parent)
{
    setObjectName(u"announcer"_s);
}

void announcer::say(const QString &message)
{
    if (waiting.isEmpty())
        QTimer::singleShot(0, this, &announcer::flush);
    waiting << message;
}

void announcer::flush()
{
    last = waiting.join(u'　');
    waiting.clear();
    // The name first, so that a reader told of the showing reads the new one.
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

namespace {

QWidget *sibling(const QWidget *w, const QString &name)
{
    return w->parentWidget() ? w->parentWidget()->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

QString textof(const QWidget *w)
{
    auto *l = qobject_cast<const QLabel *>(w);
    return l ? l->text() : QString();
}

// Element i of a control array from its object name "name(i)", or -1.
int element(const QObject *o, QStringView name)
{
    const QString n = o->objectName();
    if (!n.startsWith(name) || n.size() < name.size() + 3 || n.at(name.size()) != u'(' || !n.endsWith(u')'))
        return -1;
    bool ok = false;
    const int i = QStringView(n).mid(name.size() + 1, n.size() - name.size() - 2).toInt(&ok);
    return ok ? i : -1;
}

bool inwindow(const QWidget *w, QStringView form)
{
    return w->window() && w->window()->objectName() == form;
}

// A window's or area's own order of reading: the objects listed, shown ones
// only; what they leave out (decoration, labels read as part of another) is
// not offered to the reader.
class pane final : public QAccessibleWidget {
public:
    pane(QWidget *w, QAccessible::Role role, std::function<QList<QObject *>()> items, QString name = {})
        : QAccessibleWidget(w, role), items(std::move(items)), name(std::move(name))
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !name.isEmpty())
            return name;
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

QAccessibleInterface *tableof(const QWidget *cell)
{
    return QAccessible::queryAccessibleInterface(cell->parentWidget()->findChild<mondaitable *>());
}

// One cell of the table: mondai(0) to mondai(4) are row 0, the x row, and
// mondai(5) to mondai(9) row 1, the y row, each under its row's header cell.
class cell final : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    cell(QWidget *w, int i) : QAccessibleWidget(w, QAccessible::Cell), i(i) {}
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return reader::cellname(textof(header()), textof(widget()));
        return QAccessibleWidget::text(t);
    }
    QAccessibleInterface *parent() const override { return tableof(widget()); }

    bool isSelected() const override { return false; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override
    {
        if (QWidget *h = header())
            return {QAccessible::queryAccessibleInterface(h)};
        return {};
    }
    int columnIndex() const override { return i % 5; }
    int rowIndex() const override { return i / 5; }
    QAccessibleInterface *table() const override { return tableof(widget()); }

private:
    QWidget *header() const { return sibling(widget(), i < 5 ? u"Label1"_s : u"Label2"_s); }
    int i;
};

// "ｘ" and "ｙ", the headers of the two rows.
class headercell final : public QAccessibleWidget {
public:
    explicit headercell(QWidget *w) : QAccessibleWidget(w, QAccessible::RowHeader) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return textof(widget());
        return QAccessibleWidget::text(t);
    }
    QAccessibleInterface *parent() const override { return tableof(widget()); }
};

// The table itself, which has no widget of its own: the cells lie loose on
// the window, and the headers beside them.
class tableiface final : public QAccessibleInterface, public QAccessibleTableInterface {
public:
    explicit tableiface(mondaitable *o) : anchor(o) {}

    bool isValid() const override { return anchor && client(); }
    QObject *object() const override { return anchor; }
    QWindow *window() const override { return client() ? client()->window()->windowHandle() : nullptr; }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return nullptr;
    }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(client()); }
    int childCount() const override { return 10; }
    QAccessibleInterface *child(int i) const override
    {
        return i >= 0 && i < 10 ? QAccessible::queryAccessibleInterface(cellwidget(i)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        for (int i = 0; i < 10; ++i)
            if (c && c->object() == cellwidget(i))
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < 10; ++i)
            if (QAccessibleInterface *c = child(i); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? u"対応表"_s : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        QRect r;
        if (!client())
            return r;
        for (const char16_t *n : {u"Label1", u"Label2"})
            if (QAccessibleInterface *h = QAccessible::queryAccessibleInterface(client()->findChild<QWidget *>(QString::fromUtf16(n))))
                r |= h->rect();
        for (int i = 0; i < 10; ++i)
            if (QAccessibleInterface *c = child(i))
                r |= c->rect();
        return r;
    }
    QAccessible::Role role() const override { return QAccessible::Table; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || row > 1 || column < 0 || column > 4)
            return nullptr;
        return child(row * 5 + column);
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int row) const override
    {
        const QWidget *h = client() ? client()->findChild<QWidget *>(row == 0 ? u"Label1"_s : u"Label2"_s) : nullptr;
        return row >= 0 && row <= 1 && h ? textof(h) : QString();
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return 5; }
    int rowCount() const override { return 2; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

private:
    QWidget *client() const { return anchor ? qobject_cast<QWidget *>(anchor->parent()) : nullptr; }
    QWidget *cellwidget(int i) const
    {
        return client() ? client()->findChild<QWidget *>(u"mondai(%1)"_s.arg(i), Qt::FindDirectChildrenOnly) : nullptr;
    }
    QPointer<mondaitable> anchor;
};

// The announcements: a notification that shows itself with each message.
class notification final : public QAccessibleInterface {
public:
    explicit notification(announcer *o) : source(o) {}
    bool isValid() const override { return source; }
    QObject *object() const override { return source; }
    QWindow *window() const override
    {
        auto *w = qobject_cast<QWidget *>(source ? source->parent() : nullptr);
        return w ? w->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(source ? source->parent() : nullptr);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && source ? source->text() : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

private:
    QPointer<announcer> source;
};

QList<QObject *> children(QWidget *in, const QStringList &names)
{
    QList<QObject *> list;
    for (const QString &n : names)
        if (QObject *o = in->findChild<QObject *>(n, Qt::FindDirectChildrenOnly))
            list << o;
    return list;
}

QStringList array(const QString &name, int count)
{
    QStringList l;
    for (int i = 0; i < count; ++i)
        l << u"%1(%2)"_s.arg(name).arg(i);
    return l;
}

QAccessibleInterface *formone(QObject *o)
{
    auto *w = qobject_cast<QWidget *>(o);
    if (auto *t = qobject_cast<mondaitable *>(o))
        return new tableiface(t);
    if (auto *a = qobject_cast<announcer *>(o))
        return new notification(a);
    if (!w || !inwindow(w, u"Form1"))
        return nullptr;
    if (auto *main = qobject_cast<QMainWindow *>(w->parentWidget()); main && main->centralWidget() == w) {
        return new pane(w, QAccessible::Client, [w] {
            QList<QObject *> l = children(w, QStringList{u"monbang"_s} + array(u"sikiyo"_s, 5));
            l << w->findChild<mondaitable *>();
            l << children(w, {u"tokuten"_s, u"Frame1(0)"_s, u"tokutenyo"_s, u"Command1"_s, u"Command3"_s,
                           u"helpyo"_s, u"Command5"_s});
            l << w->findChild<announcer *>();
            return l;
        });
    }
    if (!qobject_cast<QLabel *>(w) && w->objectName() != u"Frame1(0)")
        return nullptr;
    const QString n = w->objectName();
    if (const int i = element(w, u"mondai"); i >= 0 && i < 10)
        return new cell(w, i);
    if (n == u"Label1" || n == u"Label2")
        return new headercell(w);
    if (n == u"tokuten")
        return new named(w, [](const QWidget *l) { return reader::pointsname(textof(l)); });
    if (n == u"monbang")
        return new named(w, [](const QWidget *l) { return textof(l).remove(u' '); });
    if (const int i = element(w, u"sikiyo"); i >= 0)
        return new named(w, [i](const QWidget *l) { return reader::markname(i, textof(l)); });
    if (n == u"Frame1(0)") {
        // The answers, under the frame's caption as a group's name.
        const auto *caption = w->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        return new pane(w, QAccessible::Grouping, [w] { return children(w, array(u"kotae"_s, 5)); },
                        caption ? caption->text() : QString());
    }
    return nullptr;
}

QAccessibleInterface *formthree(QObject *o)
{
    auto *w = qobject_cast<QWidget *>(o);
    if (!w || !inwindow(w, u"Form3"))
        return nullptr;
    if (w->isWindow()) {
        return new pane(w, QAccessible::Window, [w] {
            QList<QObject *> l = children(w, QStringList{u"Label1"_s, u"enz0"_s} + array(u"jyun"_s, 5));
            l << children(w, QStringList{u"Label3"_s} + array(u"jyun1"_s, 3));
            l << children(w, {u"jikan9"_s, u"Label6"_s, u"Text1"_s, u"Command1"_s, u"Command2"_s});
            return l;
        });
    }
    if (!qobject_cast<QLabel *>(w))
        return nullptr;
    const QString n = w->objectName();
    if (const int i = element(w, u"jyun"); i >= 0) {
        // A row of the best five: its rank, name and score as one line.
        return new named(w, [i](const QWidget *l) {
            return reader::rankname(textof(l), textof(sibling(l, u"namae(%1)"_s.arg(i))),
                                    textof(sibling(l, u"jikan(%1)"_s.arg(i))));
        });
    }
    if (const int i = element(w, u"jyun1"); i >= 0) {
        return new named(w, [i](const QWidget *l) {
            return reader::rankname(textof(l), QString(), textof(sibling(l, u"jikan1(%1)"_s.arg(i))));
        });
    }
    if (n == u"enz0") {
        return new named(w, [](const QWidget *l) {
            return reader::joined({textof(sibling(l, u"Label4"_s)), textof(l)});
        });
    }
    if (n == u"jikan9") {
        return new named(w, [](const QWidget *l) {
            return reader::joined({textof(sibling(l, u"Label2"_s)), reader::spoken(textof(l)) + u"点"_s});
        });
    }
    return nullptr;
}

QAccessibleInterface *factory(const QString &, QObject *o)
{
    if (QAccessibleInterface *i = formone(o))
        return i;
    return formthree(o);
}

} // namespace

void reader::changed(QObject *o)
{
    QAccessibleEvent e(o, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

void reader::install()
{
    static const bool once = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(once);
}
