#include "qtjapanese.h"

#include <QLibraryInfo>
#include <cstring>
#include <utility>

namespace {

// Every request from the program's start until the start notice is open, on
// the desktops whose themes Qt has built in (the generic one, and GNOME's,
// which MATE and Xfce get too), and the reset question's Cancel: taken from
// Qt 6.4's qtbase_ja.qm.
const qtjapanese::text texts[] = {
    {"QGuiApplication", "QT_LAYOUT_DIRECTION",
     "Translate this string to the string 'LTR' in left-to-right languages or to 'RTL' in right-to-left "
     "languages (such as Hebrew and Arabic) to get proper widget layout.",
     -1, true, u"LTR"},
    {"QPlatformTheme", "OK", "", -1, true, u"OK"},
    {"QPlatformTheme", "Cancel", "", -1, true, u"キャンセル"},
    {"QGnomeTheme", "&OK", "", -1, true, u"&OK"},
    {"QGnomeTheme", "&Cancel", "", -1, true, u"キャンセル(&C)"},
};

bool same(const char *a, const char *b)
{
    return std::strcmp(a ? a : "", b) == 0;
}

} // namespace

qtjapanese::qtjapanese(QString file) : file(std::move(file)) {}

QString qtjapanese::standardfile()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm");
}

std::span<const qtjapanese::text> qtjapanese::table()
{
    return texts;
}

const qtjapanese::text *qtjapanese::find(const char *context, const char *source, const char *disambiguation, int n)
{
    for (const text &t : texts)
        if (t.n == n && same(source, t.source) && same(context, t.context) && same(disambiguation, t.disambiguation))
            return &t;
    return nullptr;
}

bool qtjapanese::known(const char *context, const char *source, const char *disambiguation, int n)
{
    return find(context, source, disambiguation, n) != nullptr;
}

QString qtjapanese::translate(const char *context, const char *source, const char *disambiguation, int n) const
{
    if (const text *t = find(context, source, disambiguation, n))
        return t->translated ? QString::fromUtf16(t->words) : QString();
    // A file that cannot be read leaves the translator without messages,
    // which answers nothing.
    std::call_once(once, [this] { (void)qt.load(file); });
    return qt.translate(context, source, disambiguation, n);
}
