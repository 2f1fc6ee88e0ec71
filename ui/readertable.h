#pragma once

#include <QObject>

class QAccessibleInterface;

// The main window's table as a screen reader finds it: two rows (ｘ, ｙ)
// of five cells under their row headers. The table has no widget of its
// own: its cells and headers are labels of the window, and this object,
// made beside them, stands for the table.
class mondaitable final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // What a reader finds for o when o is the table, one of its cells or
    // one of its headers, else nullptr.
    static QAccessibleInterface *accessible(QObject *o);
};
