/*
 * Words a time factor for display, scaling the countdown's 2 and 22 seconds by it.
 */
#include "extratime.h"

#include "settings.h"

namespace extratime {

namespace {
QString seconds(double s)
{
    // Three significant digits without trailing zeros: factor 1.25 gives 2.5 and 27.5.
    return QString::number(s, 'g', 3);
}
} // namespace

QString helptext(double factor)
{
    return QStringLiteral(u"時間 %1倍：%2秒ごとに1点下がり，%3秒で時間切れ（×）です。")
        .arg(settings::factortext(factor), seconds(2 * factor), seconds(22 * factor));
}

QString rankingtext(double factor)
{
    return QStringLiteral(u"時間 %1倍").arg(settings::factortext(factor));
}

} // namespace extratime
