#pragma once

#include "bell.h"

#include <QEvent>
#include <QObject>

// Rings a bell once the window has shown what called for it. The bell's
// first ring opens the sound library, several milliseconds on this thread:
// rung at once, it held back the repaint of a missed question's "×" and of
// the next question. The repaint is posted at low priority, so a ring posted
// after it at the same priority comes once the window has been painted and
// flushed. Rings asked for before that come as one.
class laterbell final : public QObject {
public:
    laterbell(QObject *parent, bell &sound) : QObject(parent), sound(&sound) {}
    void setbell(bell &b) { sound = &b; }
    void ring();

protected:
    bool event(QEvent *e) override;

private:
    static QEvent::Type ringevent();
    bell *sound;
    bool due = false;
};
