/*
 * Presents loose labels to assistive technology as a table of two rows by five columns.
 * accessible() picks the interface for an object; the table then answers by child index or by row
 * and column, while cells and headers report the table as their parent. The mondaitable object
 * joins the two sides: labels find it through their parent widget, and the table finds the labels
 * through the object's own parent. Indexes run row by row throughout, so row 1, column 2 is child
 * 7. Cell names come from the numbers given to setvalues(), not from the label texts.
 */
#include "readertable.h"

#include "bound.h"
#include "spoken.h"

#include <QAccessibleWidget>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;
namespace l = layout::form1;

namespace {

// Needs a cell with a parent widget; accessible() has checked that before it makes a cell or
// header interface.
mondaitable *anchorof(const QWidget *cell)
{
    return cell->parentWidget()->findChild<mondaitable *>();
}

QAccessibleInterface *tableof(const QWidget *cell)
{
    return QAccessible::queryAccessibleInterface(anchorof(cell));
}

// One cell of the table: mondai(0) to mondai(4) are row 0, the x row, and
// mondai(5) to mondai(9) row 1, the y row, each under its row's header cell.
class cell final : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    cell(QWidget *w, int i) : QAccessibleWidget(w, QAccessible::Cell), i(i) {}
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // QAccessibleWidget does not offer the table cell interface itself, so without this branch
        // a reader could not ask a cell for its row and column.
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        // An empty cell, before the first game, says nothing.
        if (t == QAccessible::Name) {
            const mondaitable *m = anchorof(widget());
            // i / 5 picks the row word: cell 7 is in row 1, so its name is the y word followed by
            // value(7).
            return m && m->hasvalues() ? reader::cellname(i / 5, m->value(i)) : QString();
        }
        return QAccessibleWidget::text(t);
    }
    // The label's parent widget is the window area; reporting the table instead makes a walk
    // upwards from a cell agree with the table's child().
    QAccessibleInterface *parent() const override { return tableof(widget()); }

    bool isSelected() const override { return false; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override
    {
        // A missing header label gives an empty list, not a list holding a null interface.
        if (QWidget *h = header())
            return {QAccessible::queryAccessibleInterface(h)};
        return {};
    }
    int columnIndex() const override { return i % 5; }
    int rowIndex() const override { return i / 5; }
    QAccessibleInterface *table() const override { return tableof(widget()); }

private:
    QWidget *header() const { return bound::sibling(widget(), i < 5 ? l::Label1 : l::Label2); }
    int i;
};

// "ｘ" and "ｙ", the headers of the two rows, read as letters.
class headercell final : public QAccessibleWidget {
public:
    explicit headercell(QWidget *w) : QAccessibleWidget(w, QAccessible::RowHeader) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return bound::is(widget(), l::Label1) ? u"エックス"_s : u"ワイ"_s;
        return QAccessibleWidget::text(t);
    }
    QAccessibleInterface *parent() const override { return tableof(widget()); }
};

// The table itself: the cells lie loose on the window, and the headers
// beside them.
class tableiface final : public QAccessibleInterface, public QAccessibleTableInterface {
public:
    explicit tableiface(mondaitable *o) : anchor(o) {}

    // The QPointer turns null when the mondaitable is destroyed, so an interface that is still
    // held afterwards reports itself invalid instead of reaching a dead object.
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
        // The range is checked here because cellwidget() indexes l::mondai without a check of its
        // own.
        return i >= 0 && i < 10 ? QAccessible::queryAccessibleInterface(cellwidget(i)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        // Compares the objects behind the interfaces, not the interface pointers. A header label
        // gives -1, as only the ten cells are children; headers are reached through
        // rowHeaderCells().
        for (int i = 0; i < 10; ++i)
            if (c && c->object() == cellwidget(i))
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // x and y are screen coordinates, as rect() gives them. A point on a header or in a gap
        // between cells finds nothing.
        for (int i = 0; i < 10; ++i)
            if (QAccessibleInterface *c = child(i); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QString();
        return anchor && anchor->hasvalues() ? u"たいおうひょう"_s : u"たいおうひょう なし"_s;
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        // The anchor has no area of its own, so the table's is the union of its headers and cells.
        // Uniting with a null QRect returns the other one, so the empty start does not pull the
        // result towards the origin.
        QRect r;
        if (!client())
            return r;
        for (const layout::control *h : {&l::Label1, &l::Label2})
            if (QAccessibleInterface *i = QAccessible::queryAccessibleInterface(bound::child(client(), *h)))
                r |= i->rect();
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
        // Both numbers are checked before they are combined: row 0, column 5 would otherwise
        // become child 5, the first cell of the y row. Row 1, column 4 is the last, child 9.
        if (row < 0 || row > 1 || column < 0 || column > 4)
            return nullptr;
        return child(row * 5 + column);
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int row) const override
    {
        if (row < 0 || row > 1)
            return {};
        return row == 0 ? u"エックス"_s : u"ワイ"_s;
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
    // The widget the labels lie in. The mondaitable must have that widget as its QObject parent,
    // or the table finds no cells and is invalid.
    QWidget *client() const { return anchor ? qobject_cast<QWidget *>(anchor->parent()) : nullptr; }
    QWidget *cellwidget(int i) const { return bound::child(client(), l::mondai[i]); }
    QPointer<mondaitable> anchor;
};

} // namespace

QAccessibleInterface *mondaitable::accessible(QObject *o)
{
    // Tried first because the table object is a plain QObject and would fail the widget tests
    // below.
    if (auto *t = qobject_cast<mondaitable *>(o))
        return new tableiface(t);
    auto *w = qobject_cast<QWidget *>(o);
    // The order matters: w and its parent are tested before they are used. The mondaitable must be
    // a direct child of the label's parent, matching how client() and cellwidget() find the labels
    // from the other side.
    if (!w || !qobject_cast<QLabel *>(w) || !bound::inwindow(w, l::Form1) || !w->parentWidget()
        || !w->parentWidget()->findChild<mondaitable *>(QString(), Qt::FindDirectChildrenOnly))
        return nullptr;
    if (const int i = bound::element(w, l::mondai); i >= 0)
        return new cell(w, i);
    if (bound::is(w, l::Label1) || bound::is(w, l::Label2))
        return new headercell(w);
    return nullptr;
}

void mondaitable::setvalues(const std::array<i16, 5> &x, const std::array<std::optional<double>, 5> &y)
{
    for (int i = 0; i < 5; ++i) {
        // One array holds both rows: x[2] goes to values[2] and y[2] to values[7]. A y without a
        // value stays an empty optional and is read as なし.
        values[i] = x[i];
        values[i + 5] = y[i];
    }
    // Nothing here sets this back, so the last question's values stay readable until the next call
    // replaces them.
    filled = true;
}

std::optional<double> mondaitable::value(int i) const
{
    // An index out of range gives the same empty result as a y without a value.
    return i >= 0 && i < 10 ? values[i] : std::nullopt;
}
