/*
 * Holds Qt's messages back while QApplication is being built, so that a start without a usable
 * display ends in an explanation and an exit code instead of an abort. guardplatform() must run
 * before the construction and platformready() after it. In between, guard() queues messages in the
 * shared list, and a fatal one prints them and ends the process.
 */
#include "nodisplay.h"

#include <QList>
#include <QtGlobal>
#include <cstdio>
#include <unistd.h>

namespace {

QtMessageHandler before = nullptr;
struct held {
    QtMsgType type;
    // Copies, since the context's bare pointers need not outlive the handler's call.
    QString file, function, category, message;
    int line;
};
QList<held> *waiting = nullptr;

void guard(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        // Qt aborts once this returns; the English lines before it (which
        // display could not be opened) go after ours, for whoever looks
        // further.
        std::fputs(nodisplaytext().toLocal8Bit().constData(), stderr);
        for (const held &h : *waiting)
            std::fprintf(stderr, "tovak: %s\n", h.message.toLocal8Bit().constData());
        // _exit() flushes no stdio buffers, so it is done here.
        std::fflush(nullptr);
        ::_exit(nodisplaycode);
    }
    waiting->append({type, QString::fromUtf8(context.file), QString::fromUtf8(context.function),
                     QString::fromUtf8(context.category), message, context.line});
}

} // namespace

QString nodisplaytext()
{
    const QString x = qEnvironmentVariable("DISPLAY"), wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    QString which;
    // An empty variable counts as unset. With both set, DISPLAY is named: ":5" gives "DISPLAY=:5".
    if (x.isEmpty() && wayland.isEmpty())
        which = QStringLiteral(u"画面が見つかりません（DISPLAY も WAYLAND_DISPLAY もありません）。");
    else
        which = QStringLiteral(u"画面 %1 を開けません。")
                    .arg(x.isEmpty() ? QStringLiteral("WAYLAND_DISPLAY=") + wayland : QStringLiteral("DISPLAY=") + x);
    return QStringLiteral(u"tovak: このゲームは、デスクトップにログインした画面で動きます。") + which + u'\n'
           + QStringLiteral(u"デスクトップのメニューか、デスクトップで開いた端末から、root でなく自分のアカウントで"
                            u"起動してください（su - や SSH の端末には画面がありません）。\n"
                            u"画面がなくても使える先生のコマンド：--print-rankings [--details]、--new-term、"
                            u"--backup ファイル、--restore ファイル、--setup-class、--use-class（tovak --help でくわしく）\n");
}

void guardplatform()
{
    // Made before guard() is installed, which uses it unchecked.
    waiting = new QList<held>;
    before = qInstallMessageHandler(guard);
}

void platformready()
{
    // Put back first: replayed through guard(), the messages would be appended to the list being
    // walked.
    qInstallMessageHandler(before);
    for (const held &h : *waiting) {
        // Named locals, because the context keeps only pointers into them.
        const QByteArray file = h.file.toUtf8(), function = h.function.toUtf8(), category = h.category.toUtf8();
        const QMessageLogContext context(file.isEmpty() ? nullptr : file.constData(), h.line,
                                         function.isEmpty() ? nullptr : function.constData(),
                                         category.isEmpty() ? nullptr : category.constData());
        if (before)
            before(h.type, context, h.message);
        else
            qt_message_output(h.type, context, h.message);
    }
    delete waiting;
    waiting = nullptr;
}
