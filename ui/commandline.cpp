/*
 * Turns the program's arguments into a commandline value and carries out two of the jobs it can
 * name: printing the rankings and setting up a class folder. readcommandline starts no job; it
 * gives back a job with its fields, a text to say, or a mistake with code 2, and leaves acting on
 * it to the caller. printrankings forks a child that reads the list and builds the output, then
 * relays the bytes from a pipe under a time limit. Help and table are lined up by terminal
 * columns, not characters, because Japanese characters mostly take two.
 */
#include "commandline.h"

#include "settings.h"

#include "classroom.h"
#include "failtext.h"
#include "question.h"
#include "rankfile.h"
#include "rankplace.h"
#include "rankstore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

// Key in the system-wide settings for the rankings folder, read when --rankings is not on the
// command line.
const QString settingkey = QStringLiteral("rankings");

// Qt's own options, which the application object takes out of argv: those
// that take a value, then the switches. Qt reads them with one dash or two.
const char *const qtvalued[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                "qwindowicon", "qwindowtitle", "session", "display", "geometry", "title", "icon",
                                "name", "style", "stylesheet"};
// Entries in both lists stand without dashes, since withoutqt strips one or two before it
// compares.
const char *const qtswitches[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// The arguments without Qt's own options; "-qmljsdebugger=..." and the like
// carry their value after an equals sign.
QStringList withoutqt(const QStringList &arguments)
{
    // value(0) keeps the program's name in front, where the parser expects it, and gives an empty
    // string instead of failing on an empty list.
    QStringList rest{arguments.value(0)};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // After "--" nothing is an option any more, so the rest is copied as it stands, the "--"
        // included, for the parser to see.
        if (a == QLatin1String("--")) {
            rest += arguments.mid(i);
            break;
        }
        QString name = a;
        if (name.startsWith(QLatin1String("--")))
            name.remove(0, 2);
        else if (name.startsWith(u'-'))
            name.remove(0, 1);
        else {
            rest << a;
            continue;
        }
        // Decides whether the next argument belongs to this one: "-platform xcb" drops two
        // arguments, "-platform=xcb" only one. If the value is missing at the end, the extra step
        // merely ends the loop.
        const bool inline_ = name.contains(u'=');
        name = name.section(u'=', 0, 0);
        bool qt = name == QLatin1String("qmljsdebugger");
        for (const char *v : qtvalued)
            if (name == QLatin1String(v)) {
                qt = true;
                if (!inline_)
                    ++i; // its value
            }
        for (const char *s : qtswitches)
            qt = qt || name == QLatin1String(s);
        if (!qt)
            rest << a;
    }
    return rest;
}

// A line of the help text only. The parser has its own list in readcommandline, so a new option
// has to be entered in both places.
struct option {
    const char16_t *words; // as the help shows them
    const char16_t *what;
};

// The help's lines, the options' words in a column of their own.
const option options[] = {
    {u"--rankings フォルダー", u"成績一覧（tovak.rnk）を置くフォルダー"},
    {u"--print-rankings", u"成績一覧（４つの範囲のベスト５）を文字で出して終わる"},
    {u"--setup-class フォルダー グループ", u"クラスで使う共有フォルダーを作る・直す（root で）"},
    {u"--no-setting", u"--setup-class で、システムの設定を書かない"},
    {u"--timefactor 倍率", u"時間を 1.3・1.5・2・3 倍にのばす（自分だけの成績一覧のとき）"},
    {u"-h, --help", u"この説明を出して終わる"},
    {u"-v, --version", u"版を出して終わる"},
};

QString helptext(const QString &program)
{
    // The widest entry sets the column: --setup-class with its two words takes 13+1+10+1+8 = 33
    // columns, so "-h, --help" with 10 is followed by 33-10+2 = 25 spaces.
    int widest = 0;
    for (const option &o : options)
        widest = std::max(widest, columns(QString::fromUtf16(o.words)));
    QString t = QStringLiteral(u"使い方: %1 [オプション]\n"
                               u"比例・反比例の関係を見つける学習ゲーム「１年ソミルタ1」\n"
                               u"\n"
                               u"オプション:\n")
                    .arg(program);
    for (const option &o : options) {
        const QString words = QString::fromUtf16(o.words);
        t += QStringLiteral("  ") + words + QString(widest - columns(words) + 2, u' ') + QString::fromUtf16(o.what)
             + u'\n';
    }
    t += QStringLiteral(u"\nQt の標準のオプション（-platform、-display、-style など）も使えます。\n");
    return t;
}

// Refused arguments all come back in this one shape, ending in a pointer to --help. Code 2 keeps a
// wrong call apart from a failed job, for which the functions below return 1.
commandline mistake(const QString &text)
{
    commandline line;
    line.what = commandline::say;
    line.code = 2;
    line.message = QStringLiteral("tovak: ") + text + QStringLiteral(u"\n（tovak --help で使い方が出ます）\n");
    return line;
}

// Resolves a relative folder against the current directory at the time of the call and tidies "."
// and ".." in the text alone; the folder need not exist.
QString absolute(const QString &folder)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(folder));
}

} // namespace

// Counts terminal columns: two for a character in the wide East Asian ranges, one for anything
// else, combining marks included. "ｘの値" gives 6, while halfwidth katakana from U+FF61 on count one
// each.
int columns(const QString &text)
{
    int n = 0;
    // UCS-4 makes a character beyond U+FFFF one item; as UTF-16 it would be two surrogates, and
    // the last range below could not match.
    for (const char32_t c : text.toUcs4()) {
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF)
                          || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
                          || (c >= 0xA000 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
                          || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
                          || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6)
                          || (c >= 0x20000 && c <= 0x3FFFD);
        n += wide ? 2 : 1;
    }
    return n;
}

// The order of the checks is the rule of precedence: parse errors first, then help, then version,
// then --setup-class, and last the options for the rankings. Help therefore answers even beside
// options that would otherwise contradict each other.
commandline readcommandline(const QStringList &arguments)
{
    const QString program = QFileInfo(arguments.value(0)).fileName();
    QCommandLineParser parser;
    // By default Qt would take -rankings as the letters r, a, n and so on; in this mode it means
    // the same as --rankings.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The options carry no descriptions because helptext writes the help. "help-all" is accepted
    // although the help does not list it.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("help-all")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption rankings(QStringLiteral("rankings"), QString(), QStringLiteral("folder"));
    const QCommandLineOption print(QStringLiteral("print-rankings"));
    const QCommandLineOption setup(QStringLiteral("setup-class"));
    const QCommandLineOption nosetting(QStringLiteral("no-setting"));
    const QCommandLineOption extra(QStringLiteral("timefactor"), QString(), QStringLiteral("factor"));
    parser.addOptions({help, version, rankings, print, setup, nosetting, extra});
    parser.addPositionalArgument(QStringLiteral("words"), QString());

    // parse only reports a failure, whereas process would print its own text and end the program.
    if (!parser.parse(withoutqt(arguments))) {
        // Qt words its parser's mistakes in English; ours name the option.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return mistake(QStringLiteral(u"知らないオプションです: %1").arg(unknown.first()));
        // Only --rankings and --timefactor take a value, so a missing value that does not mention
        // timefactor belongs to --rankings. The match relies on Qt's English wording; a translated
        // text would fall through to the general message.
        if (parser.errorText().startsWith(QLatin1String("Missing value")) && parser.errorText().contains(QLatin1String("timefactor")))
            return mistake(QStringLiteral(u"--timefactor のあとに倍率がありません"));
        if (parser.errorText().startsWith(QLatin1String("Missing value")))
            return mistake(QStringLiteral(u"--rankings のあとにフォルダーがありません"));
        return mistake(QStringLiteral(u"オプションの書き方がちがいます（%1）").arg(parser.errorText()));
    }
    commandline line;
    if (parser.isSet(help)) {
        line.what = commandline::say;
        line.message = helptext(program);
        return line;
    }
    if (parser.isSet(version)) {
        line.what = commandline::say;
        line.message = program + u' ' + QCoreApplication::applicationVersion() + u'\n';
        return line;
    }
    const QStringList words = parser.positionalArguments();
    if (parser.isSet(setup)) {
        if (words.size() != 2)
            return mistake(QStringLiteral(u"--setup-class のあとにフォルダーとグループを書きます"));
        if (parser.isSet(rankings) || parser.isSet(print) || parser.isSet(extra))
            return mistake(QStringLiteral(u"--setup-class とほかのオプションは一緒に使えません"));
        line.what = commandline::setupclass;
        // As typed: a relative folder is refused by the set-up itself.
        line.classfolder = words[0];
        line.group = words[1];
        line.setting = !parser.isSet(nosetting);
        return line;
    }
    if (parser.isSet(nosetting))
        return mistake(QStringLiteral(u"--no-setting は --setup-class と一緒に使います"));
    if (!words.isEmpty())
        return mistake(QStringLiteral(u"知らない言葉です: %1").arg(words.first()));
    if (parser.isSet(print))
        line.what = commandline::printrankings;
    // May stand beside --print-rankings; a factor for which parsefactor gives a false result is
    // refused, not replaced by a default.
    if (parser.isSet(extra)) {
        line.timefactor = settings::parsefactor(parser.value(extra));
        if (!line.timefactor)
            return mistake(QStringLiteral(u"--timefactor は 1、1.3、1.5、2、3 のどれかです"));
    }
    // The command line wins over the system setting. An explicitly empty --rankings= does not fall
    // back to the setting either: it leaves line.folder as it was constructed.
    QString named = parser.value(rankings);
    if (!parser.isSet(rankings))
        named = QSettings(QSettings::SystemScope).value(settingkey).toString();
    if (!named.isEmpty())
        line.folder = absolute(named);
    return line;
}

// Both lists are flat, five places to a range: third place in the second range is 5*1+2 = 7. Lists
// that are too short show empty names and zeros, since value() checks the index.
QString rankingtable(const QString &path, const QStringList &names, const QList<int> &scores)
{
    constexpr int namecolumns = 10; // a name field is 10 bytes of code page 932, at most a column each
    QString t = QStringLiteral(u"成績一覧　%1\n").arg(QDir::toNativeSeparators(path));
    for (int r = 0; r < rangecount; ++r) {
        t += QStringLiteral(u"\nｘの値　%1\n").arg(QString::fromUtf16(rangecaptions[r]));
        for (int p = 0; p < 5; ++p) {
            // Whatever the caller gives: no name may steer the terminal or split the table.
            const QString name = rankfile::visible(names.value(5 * r + p));
            // Padded by columns, so a name of three kana (6 columns) gets 4 spaces. The max keeps
            // a name wider than the field from asking for a negative count.
            t += QStringLiteral("  %1  ").arg(p + 1) + name
                 + QString(std::max(0, namecolumns - columns(name)), u' ')
                 + QStringLiteral("  %1\n").arg(scores.value(5 * r + p), 3);
        }
    }
    return t;
}

namespace {
void out(const QString &t, FILE *to)
{
    std::fputs(t.toLocal8Bit().constData(), to);
}
} // namespace

namespace {

// What --print-rankings prints: the table to standard output, or what went
// wrong to standard error.
struct printout {
    // 0 when the list was read, 1 when not; printrankings hands it on as its own result.
    int code = 0;
    // Already in the local encoding, so the parent can copy the bytes without converting them.
    QByteArray out, err;
};

// Runs in the child. It fills either out or err, never both, and prints nothing itself.
printout rankingprint(const QString &programdir, const QString &folder)
{
    printout p;
    const rankstore::listfile list(rankingpath(rankplace(programdir, folder)), !folder.isEmpty());
    rankfile::records table;
    rankstore::failure why;
    if (!rankstore::read(list, table, &why)) {
        p.code = 1;
        p.err = QStringLiteral(u"成績一覧を読めませんでした。\nフォルダー：%1\n理由：%2\n")
                    .arg(failtext::folder(why, list.path), failtext::reason(why, list.path))
                    .toLocal8Bit()
                + QStringLiteral("tovak: reading the rankings failed: %1\n").arg(failtext::detail(why, list.path)).toLocal8Bit();
        return p;
    }
    QStringList names;
    QList<int> scores;
    for (int s = 0; s < 20; ++s) {
        // Trailing spaces, ordinary and ideographic (U+3000), are padding here; rankingtable pads
        // anew by columns.
        QString name = rankfile::showname(table[s].name);
        while (name.endsWith(u' ') || name.endsWith(QChar(0x3000)))
            name.chop(1);
        names << name;
        scores << table[s].score;
    }
    p.out = rankingtable(list.path, names, scores).toLocal8Bit();
    return p;
}

} // namespace

// Returns 0 when the table was printed and 1 otherwise. deadlinems covers the whole exchange with
// the child; zero or less gives up without waiting.
int printrankings(const QString &programdir, const QString &folder, int deadlinems)
{
    // The list is read by a child process: on a file server that stopped
    // answering, a file call may never return, and not even a kill ends it
    // (state D). A thread of this process stuck so would keep the command
    // from ever ending; a child left behind does not.
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0)
        return 1;
    // Empties the stdio buffers first, so the child does not inherit a copy of output still
    // waiting to be written.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        ::close(pipefd[0]);
        // Left behind, it must not hold the terminal's or a pipe's end open.
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        // Anything the reading itself might print vanishes too; the result travels through the
        // pipe alone.
        for (int fd : {0, 1, 2})
            ::dup2(null, fd);
        const printout p = rankingprint(programdir, folder);
        // The message is the code, the size of out, then out and err back to back. Out contains
        // newlines of its own, hence the size; err simply runs to the end. A failure starts
        // "1\n0\n".
        const QByteArray all = QByteArray::number(p.code) + '\n' + QByteArray::number(p.out.size()) + '\n' + p.out
                               + p.err;
        // One write may take only part of the bytes, as a pipe holds a limited amount, so the loop
        // goes on from where the last one stopped.
        for (qsizetype done = 0; done < all.size();) {
            const ssize_t n = ::write(pipefd[1], all.constData() + done, size_t(all.size() - done));
            if (n <= 0)
                ::_exit(1);
            done += n;
        }
        ::_exit(0);
    }
    ::close(pipefd[1]);
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    while (!ended) {
        // Worked out anew on each round, so neither a slow trickle of data nor a signal extends
        // the limit: with 3000 ms allowed and 1200 gone, poll waits 1800 at most.
        const qint64 left = deadlinems - clock.elapsed();
        pollfd pfd{pipefd[0], POLLIN, 0};
        const int ready = left > 0 ? ::poll(&pfd, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        // Time run out and a failed poll both leave with ended still false, and are reported as a
        // server that does not answer.
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(pipefd[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file comes only when no write end is open any more, which is why the parent
        // closed its own copy before this loop.
        if (n <= 0)
            ended = true;
        else
            got.append(buffer, n);
    }
    ::close(pipefd[0]);
    // No waitpid on this path: it would block for as long as the child is stuck in its file call,
    // which the deadline is there to avoid.
    if (!ended) {
        // Left behind; it ends by itself should the server ever answer.
        ::kill(child, SIGKILL);
        const QString where = folder.isEmpty() ? QDir::toNativeSeparators(programdir) : folder;
        out(QStringLiteral(u"成績一覧のあるファイルサーバーが応答しません。\nフォルダー：%1\n").arg(where), stderr);
        return 1;
    }
    ::waitpid(child, nullptr, 0);
    // With "0\n300\n" in front, first is 1 and second is 5, so the size is read from the three
    // characters between them.
    const qsizetype first = got.indexOf('\n');
    const qsizetype second = got.indexOf('\n', first + 1);
    // A child that died before sending its header ends here, with code 1 and no text.
    if (first < 0 || second < 0)
        return 1;
    const int code = got.left(first).toInt();
    const qsizetype outsize = got.mid(first + 1, second - first - 1).toLongLong();
    const QByteArray text = got.mid(second + 1);
    // The smaller of the two sizes keeps fwrite inside the received bytes if fewer arrived than
    // announced.
    std::fwrite(text.constData(), 1, size_t(std::min(outsize, text.size())), stdout);
    if (text.size() > outsize)
        std::fwrite(text.constData() + outsize, 1, size_t(text.size() - outsize), stderr);
    return code;
}

// Returns 0 only for a set-up that succeeded without problems; one that succeeded with problems
// gives 1, the same as a refusal.
int setupclass(const commandline &line)
{
    const classroom::outcome done = classroom::setup(line.classfolder, line.group, line.setting);
    for (const QString &l : done.lines)
        out(l + u'\n', stdout);
    // stdout may be buffered while stderr is not; flushing here keeps the report lines ahead of
    // the refusal when both go to the same place.
    std::fflush(stdout);
    if (done.ok)
        return done.problems > 0 ? 1 : 0;
    out(done.refusal + u'\n', stderr);
    return 1;
}
