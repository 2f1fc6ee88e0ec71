#pragma once

// How the windows show the extra time in force, where a pupil and a teacher
// see it: the help window says what it does to the countdown, the ranking
// window shows it on the line where the name is entered. Nothing is shown at 1.

#include <QString>

namespace extratime {

// "時間 1.5倍：3秒ごとに1点下がり，33秒で時間切れ（×）です。"
QString helptext(double factor);
// "時間 1.5倍"
QString rankingtext(double factor);

} // namespace extratime
