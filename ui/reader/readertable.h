#pragma once

#include "int16.h"

#include <QObject>
#include <array>
#include <optional>

class QAccessibleInterface;

// The main window's table as a screen reader finds it: two rows (ｘ, ｙ)
// of five cells under their row headers. The table has no widget of its
// own: its cells and headers are labels of the window, and this object,
// made beside them, stands for the table.
class mondaitable final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The values of the question on show, which its cells are read by.
    void setvalues(const std::array<i16, 5> &x, const std::array<std::optional<double>, 5> &y);
    bool hasvalues() const { return filled; }
    std::optional<double> value(int i) const; // cell i: 0..4 the x row, 5..9 the y row

    // What a reader finds for o when o is the table, one of its cells or
    // one of its headers, else nullptr.
    static QAccessibleInterface *accessible(QObject *o);

private:
    std::array<std::optional<double>, 10> values{};
    bool filled = false;
};
