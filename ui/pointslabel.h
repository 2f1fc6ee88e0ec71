#pragma once

#include <QString>

class QLabel;
class announcer;

// The points label, the countdown's number in 120-point figures: a text
// wider than the label is narrowed to fit, a change repaints only the pixels
// that differ, and a screen reader is told the points when they fall to one
// of a few moments, and whenever the pupil asks.
class pointslabel final {
public:
    pointslabel(QLabel *label, announcer *voice) : label(label), voice(voice) {}
    void set(const QString &t);
    QString text() const;
    void saypoints(); // the points left, asked for

    // The points whose coming is announced: half of a question's time gone,
    // and its last point; eight seconds apart, each said in about one.
    static constexpr double moments[] = {5, 1};

private:
    QLabel *label;
    announcer *voice;
};
