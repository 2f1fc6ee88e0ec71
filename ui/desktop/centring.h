#pragma once

class QWidget;

// Places w, its frame counted, in the middle of its screen's free area;
// called before w is first shown.
void centreonscreen(QWidget *w);
// Places w's client area with its centre on that of over's.
void centreon(QWidget *w, const QWidget *over);
