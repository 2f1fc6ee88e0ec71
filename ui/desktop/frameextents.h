#pragma once

#include <QMargins>

class QWidget;

// The frame the window manager will put around top-level window w, asked of
// it before w is first shown (the EWMH frame-extents request), in pixels.
// None without a window manager, on another window system than X, or when
// the window manager does not answer within a fifth of a second.
QMargins frameextents(QWidget *w);
