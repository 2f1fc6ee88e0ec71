#include "game.h"

// The x-values menu and the range button. The menu never touches the timer
// and is silent when the checked range is chosen again; the button always
// steps, freezes an open question's countdown and announces the change.

QString game::rangebuttontext() const
{
    return QStringLiteral(u"ｘの値：") + rangenames[shared.xrange];
}

void game::selectrange(int i)
{
    for (int k = 0; k < rangecount; ++k)
        window.setrangecheck(k, k == i);
    const i16 old = shared.xrange;
    shared.xrange = static_cast<i16>(i);
    if (old == i)
        return;
    window.setrangebutton(rangebuttontext());
    box.show(notes::rangechange(rangenames[shared.xrange]));
}

void game::nextrange()
{
    window.setinterval(0);
    shared.xrange = static_cast<i16>((shared.xrange + 1) % rangecount);
    for (int k = 0; k < rangecount; ++k)
        window.setrangecheck(k, k == shared.xrange);
    window.setrangebutton(rangebuttontext());
    box.show(notes::rangechange(rangenames[shared.xrange]));
}
