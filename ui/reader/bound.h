#pragma once

// Finding a window's controls by the names their layout entries give them,
// so that what reads the windows (the screen reader's view) and what builds
// them agree on one name for each control.

#include "layout.h"

#include <QLabel>
#include <QString>
#include <QWidget>
#include <span>

namespace bound {

inline QString nameof(const layout::control &c) { return QLatin1String(c.name); }

inline bool is(const QObject *o, const layout::control &c) { return o && o->objectName() == QLatin1String(c.name); }

// Which element of the array o is, or -1.
inline int element(const QObject *o, std::span<const layout::control> array)
{
    for (size_t i = 0; i < array.size(); ++i)
        if (is(o, array[i]))
            return int(i);
    return -1;
}

// The name of element i of the array whose element 0 is first ("jyun(0)"),
// the rows a window makes at run time from its design's element 0.
inline QString elementname(const layout::control &first, int i)
{
    QString n = nameof(first);
    n.chop(3); // "(0)"
    return n + QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
}

// Which element of first's array o is, made at run time or not, or -1.
inline int rowof(const QObject *o, const layout::control &first)
{
    QString base = nameof(first);
    base.chop(2); // "0)"
    const QString n = o ? o->objectName() : QString();
    if (!n.startsWith(base) || !n.endsWith(QLatin1Char(')')) || n.size() < base.size() + 2)
        return -1;
    bool ok = false;
    const int i = QStringView(n).mid(base.size(), n.size() - base.size() - 1).toInt(&ok);
    return ok ? i : -1;
}

inline QWidget *child(const QWidget *in, const QString &name)
{
    return in ? in->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly) : nullptr;
}
inline QWidget *child(const QWidget *in, const layout::control &c) { return child(in, nameof(c)); }

// A control beside w in its container.
inline QWidget *sibling(const QWidget *w, const QString &name) { return child(w->parentWidget(), name); }
inline QWidget *sibling(const QWidget *w, const layout::control &c) { return sibling(w, nameof(c)); }

inline bool inwindow(const QWidget *w, const layout::window &form)
{
    return w->window() && w->window()->objectName() == QLatin1String(form.name);
}

// The text of a label; nothing for other controls or none.
inline QString textof(const QWidget *w)
{
    auto *l = qobject_cast<const QLabel *>(w);
    return l ? l->text() : QString();
}

} // namespace bound
