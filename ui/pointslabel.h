#pragma once

#include <QString>

class QLabel;

// The points label, the countdown's number in 120-point figures: a text
// wider than the label is narrowed to fit, and a change repaints only the
// pixels that differ.
class pointslabel final {
public:
    explicit pointslabel(QLabel *label) : label(label) {}
    void set(const QString &t);
    QString text() const;

private:
    QLabel *label;
};
