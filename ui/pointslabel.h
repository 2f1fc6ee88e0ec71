#pragma once

#include <QString>

class QLabel;
class announcer;

// The points label, the countdown's number in 120-point figures: a text
// wider than the label is narrowed to fit, a change repaints only the pixels
// that differ, and a fall of the points is told to a screen reader.
class pointslabel final {
public:
    pointslabel(QLabel *label, announcer *voice) : label(label), voice(voice) {}
    void set(const QString &t);
    QString text() const;

private:
    QLabel *label;
    announcer *voice;
};
