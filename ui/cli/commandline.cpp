/*
 * Turns the program's arguments into a commandline saying which job to do, and produces the texts
 * for the terminal: help, manual page, ranking table and failure messages. readcommandline() takes
 * out Qt's own options, parses the rest and refuses combinations that do not belong together. The
 * rankings are read by a forked child under inchild(), which sends its printout back through a
 * pipe before a deadline, and print() writes it out. The two set-up commands do their work in this
 * process and report through told().
 */
#include "commandline.h"

#include "settings.h"

#include "classroom.h"
#include "failtext.h"
#include "useclass.h"
#include "question.h"
#include "rankfile.h"
#include "rankio.h"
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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

// The key in the system's settings that holds the class folder; withlist() reads it when the
// command line names none.
const QString settingkey = QStringLiteral("rankings");

// Qt's own options, which the application object takes out of argv: those
// that take a value, then the switches. Qt reads them with one dash or two.
const char *const qtvalued[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                "qwindowicon", "qwindowtitle", "session", "display", "geometry", "title", "icon",
                                "name", "style", "stylesheet"};
// These stand alone, so withoutqt() drops the word itself and leaves the next argument.
const char *const qtswitches[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// The arguments without Qt's own options; "-qmljsdebugger=..." and the like
// carry their value after an equals sign.
QStringList withoutqt(const QStringList &arguments)
{
    // The program's name stays in front, because QCommandLineParser skips the first entry.
    QStringList rest{arguments.value(0)};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // From "--" on nothing is an option, so the rest is kept as it is. The "--" goes along, so
        // that the parser stops looking for options there too.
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
        // "-platform=xcb" is one argument, but "-platform xcb" is two, and then the value has to
        // be skipped as well or it would be reported as an unknown word. When the value is
        // missing, the index just runs past the end and the loop stops.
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

// Plain pointers to literals, from which both the help and the manual page are made. A new option
// needs its entry here as well as in readcommandline().
struct option {
    // manpage() splits this at spaces and sets words with a leading hyphen in bold and the others
    // in italics, so a placeholder must not begin with a hyphen.
    const char16_t *words; // as the help shows them
    const char16_t *what;
};

// The help's lines, the options' words in a column of their own.
const option options[] = {
    {u"--rankings フォルダー", u"成績一覧（tovak.rnk）を置くフォルダー"},
    {u"--print-rankings", u"成績一覧（４つの範囲のベスト５）を文字で出して終わる"},
    {u"--details", u"--print-rankings で、それぞれの記録のアカウント・コンピューター・時刻も出す（先生）"},
    {u"--new-term", u"新しい学期：控えを書いてから成績一覧を消去する（先生）"},
    {u"--backup ファイル", u"成績一覧の控えをファイルに書く（900 バイト、前の版でも読める形。先生）"},
    {u"--restore ファイル", u"控えのファイルを成績一覧にもどす。今の一覧は控えに残す（先生）"},
    {u"--yes", u"--new-term と --restore で、たずねずに進める"},
    {u"--setup-class フォルダー グループ", u"クラスで使う共有フォルダーを作る・直す（root で）"},
    {u"--no-setting", u"--setup-class で、システムの設定を書かない"},
    {u"--use-class フォルダー", u"このコンピューターでクラスのフォルダーを使う設定を書く（root で）"},
    {u"--timefactor 倍率", u"時間を 1.3・1.5・2・3 倍にのばす（自分だけの成績一覧のとき）"},
    {u"-h, --help", u"この説明を出して終わる"},
    {u"-v, --version", u"版を出して終わる"},
};

const char16_t summary[] = u"比例・反比例の関係を見つける学習ゲーム「１年ソミルタ1」";

// Said under the options, in the help and in the manual page alike.
const char16_t teachers[] = u"「先生」のコマンドは、root か成績一覧のフォルダーの持ち主だけが使えます。"
                            u"画面がなくても（SSH や su - の端末でも）使えます。";
const char16_t statuses[] = u"終了の状態：0 うまくいった、1 できなかった（理由が出ます）、2 オプションの書き方のまちがい、"
                            u"3 画面がなくてゲームを始められない。";

QString helptext(const QString &program)
{
    // A first pass finds the widest entry, measured in terminal columns and not in characters,
    // since a Japanese character takes two.
    int widest = 0;
    for (const option &o : options)
        widest = std::max(widest, columns(QString::fromUtf16(o.words)));
    QString t = QStringLiteral(u"使い方: %1 [オプション]\n").arg(program) + QString::fromUtf16(summary)
                + QStringLiteral(u"\n\nオプション:\n");
    for (const option &o : options) {
        const QString words = QString::fromUtf16(o.words);
        // Pads to the widest entry plus two. "--setup-class フォルダー グループ" is the widest at 33
        // columns, so "--yes" with its 5 gets 33 - 5 + 2 = 30 spaces.
        t += QStringLiteral("  ") + words + QString(widest - columns(words) + 2, u' ') + QString::fromUtf16(o.what)
             + u'\n';
    }
    t += u'\n' + QString::fromUtf16(teachers) + u'\n' + QString::fromUtf16(statuses) + u'\n';
    t += QStringLiteral(u"\nQt の標準のオプション（-platform、-display、-style など）も使えます。\n");
    return t;
}

// Text as man(7) takes it: a backslash doubled, a hyphen that must print as
// one (option names, for copy and paste), a line not starting with a control
// character.
QString roff(QString t)
{
    // Backslashes come first; done later, this would also change the ones that the following steps
    // put in. "-v" ends up as "\-v".
    t.replace(u'\\', QStringLiteral("\\e"));
    t.replace(u'-', QStringLiteral("\\-"));
    // Only the very start of t is checked, so a caller must pass one line at a time.
    if (t.startsWith(u'.') || t.startsWith(u'\''))
        t.prepend(QStringLiteral("\\&"));
    // groff breaks lines only at spaces, and Japanese has few: a line may
    // also break after a comma, a full stop or a closing bracket.
    for (const char16_t c : {u'、', u'。', u'）', u'・'})
        t.replace(QChar(c), QString(QChar(c)) + QStringLiteral("\\:"));
    return t;
}

// Every mistake in the options ends here with exit status 2, as the help's list of statuses
// promises, and with what set to say, so that the message is the only thing to come of it.
commandline mistake(const QString &text)
{
    commandline line;
    line.what = commandline::say;
    line.code = 2;
    line.message = QStringLiteral("tovak: ") + text + QStringLiteral(u"\n（tovak --help で使い方が出ます）\n");
    return line;
}

// Resolved against the folder the command was typed in, so the path keeps its meaning if the
// working folder changes later. In /home/a, "../x/" becomes /home/x.
QString absolute(const QString &folder)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(folder));
}

} // namespace

// Counts how many terminal columns a text takes, for lining up tables: "1位" takes 1 + 2 = 3.
int columns(const QString &text)
{
    int n = 0;
    // Going through UCS-4 makes a surrogate pair one character, which the last range, above
    // 0x20000, depends on.
    for (const char32_t c : text.toUcs4()) {
        // Both ends of each range belong to it. The half-width katakana from 0xFF61 on fall
        // between the ranges and so count as one column.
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

// Builds the page from the same option table and closing texts as helptext(), so a change there
// reaches both. Text that is not markup goes through roff(), and the requests themselves must not.
QString manpage(const QString &version)
{
    // Left-aligned: justifying a Japanese line stretches its few spaces; and
    // no hyphens put into file names.
    QString m = QStringLiteral(".TH TOVAK 1 \"\" \"tovak %1\" \"\"\n.ad l\n.nh\n").arg(roff(version));
    m += QStringLiteral(u".SH 名前\ntovak \\- ") + roff(QString::fromUtf16(summary)) + u'\n';
    m += QStringLiteral(u".SH 書式\n.B tovak\n[\\fIオプション\\fR]\n");
    m += QStringLiteral(u".SH 説明\n")
         + roff(QStringLiteral(u"ｘとｙの対応表を見て、ｙがｘに比例するか、反比例するか、どちらでもないかを答えるゲームです。"
                               u"５問で１ゲーム、点数は範囲ごとのベスト５に名前と一緒に残ります。"
                               u"ゲームはデスクトップの画面で動きます。"))
         + u'\n';
    m += QStringLiteral(u".SH オプション\n");
    for (const option &o : options) {
        const QStringList words = QString::fromUtf16(o.words).split(u' ');
        QStringList head;
        for (const QString &w : words)
            head << (w.startsWith(u'-') ? QStringLiteral("\\fB") : QStringLiteral("\\fI")) + roff(w)
                        + QStringLiteral("\\fR");
        m += QStringLiteral(".TP\n") + head.join(u' ') + u'\n' + roff(QString::fromUtf16(o.what)) + u'\n';
    }
    m += QStringLiteral(".PP\n") + roff(QString::fromUtf16(teachers)) + u'\n';
    m += QStringLiteral(u".SH 終了ステータス\n") + roff(QString::fromUtf16(statuses)) + u'\n';
    m += QStringLiteral(u".SH ファイル\n.TP\n") + roff(QStringLiteral("/etc/xdg/tovak.org/somiruta.conf")) + u'\n'
         + roff(QStringLiteral(u"このコンピューターのすべての利用者に効く設定（rankings、timefactor、contrast、scale）"))
         + QStringLiteral(u"\n.TP\n") + roff(QStringLiteral("tovak.rnk")) + u'\n'
         + roff(QStringLiteral(u"成績一覧（12 バイトの記録が 75 個、900 バイト）。そばの tovak.rnk.d には保存ごとの記録が入ります。"))
         + u'\n';
    // Filling is turned off here so that each example keeps its own line, and turned on again
    // after the last.
    m += QStringLiteral(u".SH 例\n.nf\n");
    for (const char16_t *e : {u"tovak --setup-class /srv/tovak students", u"tovak --use-class /srv/tovak",
                              u"tovak --print-rankings --details", u"tovak --backup /root/tovak-1学期.rnk",
                              u"tovak --new-term", u"tovak --restore /root/tovak-1学期.rnk"})
        m += roff(QString::fromUtf16(e)) + u'\n';
    m += QStringLiteral(".fi\n");
    return m;
}

namespace {

// The list's folder: the one named on the command line, else this computer's
// class folder, if it has one.
commandline withlist(commandline line, const std::optional<QString> &named)
{
    // A folder named on the command line wins even when it is empty: then the setting is not
    // looked up and line.folder stays as it was. The system's settings are found by the
    // organization and application names, which must be set on QCoreApplication before this runs.
    const QString folder = named ? *named : QSettings(QSettings::SystemScope).value(settingkey).toString();
    if (!folder.isEmpty())
        line.folder = absolute(folder);
    return line;
}

} // namespace

// Works in a fixed order: parser mistakes, help and version, more than one job, the set-up
// commands, then the options that need or exclude another. Each later step relies on the earlier
// ones having returned.
commandline readcommandline(const QStringList &arguments)
{
    const QStringList ours = withoutqt(arguments);
    // A pupil's start names nothing: Qt's parser, whose code is paged in for
    // it, is needed only where there are options.
    if (ours.size() < 2)
        return withlist(commandline(), std::nullopt);
    const QString program = QFileInfo(arguments.value(0)).fileName();
    QCommandLineParser parser;
    // A single dash then works like two, so "-print-rankings" is understood; in return short
    // options cannot be joined, and "-hv" is one unknown name.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("help-all")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    // The third argument is what makes an option take a value. The descriptions stay empty because
    // the help is made from the options table and not by the parser.
    const QCommandLineOption rankings(QStringLiteral("rankings"), QString(), QStringLiteral("folder"));
    const QCommandLineOption print(QStringLiteral("print-rankings"));
    const QCommandLineOption setup(QStringLiteral("setup-class"));
    const QCommandLineOption nosetting(QStringLiteral("no-setting"));
    const QCommandLineOption extra(QStringLiteral("timefactor"), QString(), QStringLiteral("factor"));
    const QCommandLineOption details(QStringLiteral("details"));
    const QCommandLineOption newterm(QStringLiteral("new-term"));
    const QCommandLineOption backup(QStringLiteral("backup"), QString(), QStringLiteral("file"));
    const QCommandLineOption restore(QStringLiteral("restore"), QString(), QStringLiteral("file"));
    const QCommandLineOption yes(QStringLiteral("yes"));
    const QCommandLineOption useclass(QStringLiteral("use-class"), QString(), QStringLiteral("folder"));
    parser.addOptions({help, version, rankings, print, setup, nosetting, extra, details, newterm, backup, restore, yes,
                       useclass});
    parser.addPositionalArgument(QStringLiteral("words"), QString());

    // parse() only reports a mistake, where process() would print Qt's own message and end the
    // program.
    if (!parser.parse(ours)) {
        // Qt words its parser's mistakes in English; ours name the option.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return mistake(QStringLiteral(u"知らないオプションです: %1").arg(unknown.first()));
        if (parser.errorText().startsWith(QLatin1String("Missing value"))) {
            const struct {
                const char *name;
                const char16_t *what;
            } values[] = {{"timefactor", u"倍率"},    {"rankings", u"フォルダー"}, {"use-class", u"フォルダー"},
                          {"backup", u"ファイル"}, {"restore", u"ファイル"}};
            for (const auto &v : values)
                if (parser.errorText().contains(u'\'' + QLatin1String(v.name)))
                    return mistake(QStringLiteral(u"--%1 のあとに%2がありません")
                                       .arg(QLatin1String(v.name), QString::fromUtf16(v.what)));
        }
        return mistake(QStringLiteral(u"オプションの書き方がちがいます（%1）").arg(parser.errorText()));
    }
    commandline line;
    // Help and version come before the checks on jobs, so "--new-term --help" explains and erases
    // nothing.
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
    // One job at a time: a new term and a restore in one go would leave the
    // teacher unsure which ran first.
    QStringList jobs;
    // The message names the first two jobs in the order of this table, whatever order they were
    // typed in.
    const std::pair<const QCommandLineOption *, const char *> named[] = {
        {&print, "--print-rankings"}, {&setup, "--setup-class"}, {&newterm, "--new-term"},
        {&backup, "--backup"},        {&restore, "--restore"},   {&useclass, "--use-class"}};
    for (const auto &[o, name] : named)
        if (parser.isSet(*o))
            jobs << QLatin1String(name);
    if (jobs.size() > 1)
        return mistake(QStringLiteral(u"%1 と %2 は一緒に使えません").arg(jobs[0], jobs[1]));
    const QStringList words = parser.positionalArguments();
    // The set-up commands are settled completely in this block, and they return without looking
    // for a list's folder, since they bring their own.
    if (parser.isSet(setup) || parser.isSet(useclass)) {
        const QString name = parser.isSet(setup) ? QStringLiteral("--setup-class") : QStringLiteral("--use-class");
        // An option of this parser takes a single value, so the folder and the group are read as
        // the two free words: "--setup-class /srv/tovak students" gives words[0] and words[1].
        if (parser.isSet(setup) && words.size() != 2)
            return mistake(QStringLiteral(u"--setup-class のあとにフォルダーとグループを書きます"));
        if (parser.isSet(useclass) && !words.isEmpty())
            return mistake(QStringLiteral(u"知らない言葉です: %1").arg(words.first()));
        // Of the remaining options only --no-setting goes with --setup-class, and none goes with
        // --use-class.
        if (parser.isSet(rankings) || parser.isSet(extra) || parser.isSet(details) || parser.isSet(yes)
            || (parser.isSet(useclass) && parser.isSet(nosetting)))
            return mistake(QStringLiteral(u"%1 とほかのオプションは一緒に使えません").arg(name));
        if (parser.isSet(setup)) {
            line.what = commandline::setupclass;
            // As typed: a relative folder is refused by the set-up itself.
            line.classfolder = words[0];
            line.group = words[1];
            line.setting = !parser.isSet(nosetting);
        } else {
            line.what = commandline::useclass;
            // Made absolute because a relative folder would mean something else to a program
            // started from another place.
            line.classfolder = absolute(parser.value(useclass));
        }
        return line;
    }
    if (parser.isSet(nosetting))
        return mistake(QStringLiteral(u"--no-setting は --setup-class と一緒に使います"));
    // Free words belong to --setup-class alone, which has returned by now, so any word left is a
    // mistake.
    if (!words.isEmpty())
        return mistake(QStringLiteral(u"知らない言葉です: %1").arg(words.first()));
    if (parser.isSet(details) && !parser.isSet(print))
        return mistake(QStringLiteral(u"--details は --print-rankings と一緒に使います"));
    if (parser.isSet(yes) && !parser.isSet(newterm) && !parser.isSet(restore))
        return mistake(QStringLiteral(u"--yes は --new-term か --restore と一緒に使います"));
    // At most one job is left at this point, so jobs[0] is the one to name.
    if (!jobs.isEmpty() && parser.isSet(extra))
        return mistake(QStringLiteral(u"--timefactor は %1 と一緒に使えません").arg(jobs[0]));
    // No more than one of the four conditions below can hold. When none does, line.what keeps its
    // initial value.
    if (parser.isSet(print))
        line.what = commandline::printrankings;
    if (parser.isSet(newterm))
        line.what = commandline::newterm;
    if (parser.isSet(backup)) {
        line.what = commandline::backup;
        line.file = absolute(parser.value(backup));
    }
    if (parser.isSet(restore)) {
        line.what = commandline::restore;
        line.file = absolute(parser.value(restore));
    }
    line.details = parser.isSet(details);
    line.yes = parser.isSet(yes);
    if (parser.isSet(extra)) {
        // An empty result means that the value is not one of the accepted steps. It is refused
        // here and not rounded, so "1.4" does not quietly become another factor.
        line.timefactor = settings::parsefactor(parser.value(extra));
        if (!line.timefactor)
            return mistake(QStringLiteral(u"--timefactor は 1、1.3、1.5、2、3 のどれかです"));
    }
    // The class folder's setting is read last, and only if --rankings was not given.
    return withlist(line, parser.isSet(rankings) ? std::optional(parser.value(rankings)) : std::nullopt);
}

// The three lists run range by range with five places each, so third place in the third range is
// entry 5 * 2 + 2 = 12. An entry missing from a list that is too short prints as an empty name, a
// 0 or no note.
QString rankingtable(const QString &path, const QStringList &names, const QList<int> &scores, const QStringList &notes)
{
    constexpr int namecolumns = 10; // a name field is 10 bytes of code page 932, at most a column each
    QString t = QStringLiteral(u"成績一覧　%1\n").arg(QDir::toNativeSeparators(path));
    for (int r = 0; r < rangecount; ++r) {
        t += QStringLiteral(u"\nｘの値　%1\n").arg(QString::fromUtf16(rangecaptions[r]));
        for (int p = 0; p < 5; ++p) {
            // Whatever the caller gives: no name may steer the terminal or split the table.
            const QString name = rankfile::visible(names.value(5 * r + p));
            // The name is appended and not passed through arg(), so a "%1" inside a name stays as
            // it is. "たろう" is 6 columns wide and gets 4 spaces; a name wider than the column gets
            // none and pushes its score to the right.
            t += QStringLiteral("  %1  ").arg(p + 1) + name
                 + QString(std::max(0, namecolumns - columns(name)), u' ')
                 + QStringLiteral("  %1").arg(scores.value(5 * r + p), 3)
                 + (notes.value(5 * r + p).isEmpty() ? QString() : QStringLiteral("  ") + notes.value(5 * r + p))
                 + u'\n';
        }
    }
    return t;
}

QString listtext(const QString &path, const rankfile::records &table, const QStringList &notes)
{
    QStringList names;
    QList<int> scores;
    // Four ranges of five places: the first 20 records are the ones shown, in the order
    // rankingtable() expects.
    for (int s = 0; s < 20; ++s) {
        QString name = rankfile::showname(table[s].name);
        // Cuts ordinary and full-width spaces off the end, so that they do not add to the padding
        // rankingtable() puts in. A name of nothing but spaces becomes empty.
        while (name.endsWith(u' ') || name.endsWith(QChar(0x3000)))
            name.chop(1);
        names << name;
        scores << table[s].score;
    }
    return rankingtable(path, names, scores, notes);
}

// Makes a printout with nothing for standard output and exit status 1. The three values go into
// one arg() call, so a "%2" inside a path is not taken for a place to fill.
printout storefailure(const QString &what, const rankstore::listfile &list, const rankstore::failure &why)
{
    printout p;
    p.code = 1;
    p.err = QStringLiteral(u"%1\nフォルダー：%2\n理由：%3\n")
                .arg(what, failtext::folder(why, list.path), failtext::reason(why, list.path))
                .toLocal8Bit()
            + QStringLiteral("tovak: %1\n").arg(failtext::detail(why, list.path)).toLocal8Bit();
    return p;
}

namespace {
void out(const QString &t, FILE *to)
{
    std::fputs(t.toLocal8Bit().constData(), to);
}
} // namespace

namespace {

// Runs in the child made by inchild(), whose own output goes to /dev/null, so whatever the user
// should see has to be in the printout returned.
printout rankingprint(const QString &programdir, const QString &folder)
{
    const rankstore::listfile list(rankingpath(rankplace(programdir, folder)), !folder.isEmpty());
    rankfile::records table;
    rankstore::failure why;
    if (!rankstore::read(list, table, &why))
        return storefailure(QStringLiteral(u"成績一覧を読めませんでした。"), list, why);
    printout p;
    p.out = listtext(list.path, table).toLocal8Bit();
    // The game reads the lists from the saves' entries, not from tovak.rnk:
    // a tovak.rnk copied over it by hand would be ignored, then rewritten at
    // the next view, unless the teacher is told.
    int fd = -1;
    struct stat st;
    QByteArray onfile;
    // From here on only the warning is at stake. If the file cannot be found, opened or read, the
    // table is still returned, just without the comparison.
    const QString real = rankstore::target(list.path);
    if (!real.isEmpty() && rankio::openexisting(QFile::encodeName(real), O_RDONLY, fd, st) == 0) {
        const int e = rankio::readall(fd, rankfile::readslots * rankfile::recordsize, onfile);
        rankio::closefile(fd);
        constexpr qsizetype compared = rankfile::readslots * rankfile::recordsize;
        // Both sides are put through compose() and cut to the same length, so they are compared in
        // one form and over the slots that are read, not byte for byte as found on disk.
        if (e == 0 && rankfile::compose(rankfile::parse(onfile)).left(compared) != rankfile::compose(table).left(compared))
            p.err = QStringLiteral(u"注意：%1 の中身は、ゲームが使う成績一覧（上の表）と違います。"
                                   u"手で写した tovak.rnk はゲームが使わず、次に成績一覧が開かれたときに書きなおされます。\n"
                                   u"そのファイルの中身を成績一覧にするには、別の名前に写してから tovak --restore ファイル を使います。\n")
                        .arg(list.path)
                        .toLocal8Bit();
    }
    return p;
}

} // namespace

int printrankings(const QString &programdir, const QString &folder, int deadlinems)
{
    // Used only in the message about a server that does not answer; an empty folder means that the
    // list lies in the program's folder.
    const QString where = folder.isEmpty() ? QDir::toNativeSeparators(programdir) : folder;
    return print(inchild(where, deadlinems, [&] { return rankingprint(programdir, folder); }));
}

// Returns the exit status for the command, which is 1 when there is no printout. Standard output
// is flushed before standard error is written, so a note about the table comes after it.
int print(const std::optional<printout> &p)
{
    if (!p)
        return 1;
    std::fwrite(p->out.constData(), 1, size_t(p->out.size()), stdout);
    std::fflush(stdout);
    std::fwrite(p->err.constData(), 1, size_t(p->err.size()), stderr);
    std::fflush(stderr);
    return p->code;
}

// Runs work in a forked child and returns its printout, or nothing if the pipe or the fork fails,
// the deadline passes or the child ends without a full header. The child has only the calling
// thread, so work must not wait for another one.
std::optional<printout> inchild(const QString &where, int deadlinems, const std::function<printout()> &work)
{
    // On a file server that stopped answering, a file call may never
    // return, and not even a kill ends it (state D). A thread of this
    // process stuck so would keep the command from ever ending; a child left
    // behind does not.
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0)
        return std::nullopt;
    // Text still in the buffers would be copied into the child, so it is written out before the
    // fork.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(pipefd[0]);
        // Left behind, it must not hold the terminal's or a pipe's end open.
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd : {0, 1, 2})
            ::dup2(null, fd);
        const printout p = work();
        // The message is the exit code, the byte length of out, then out and err directly after
        // each other. Code 0 with "ab" and "x" is sent as "0", "2" and "abx", the two numbers each
        // ending with a line end.
        const QByteArray all = QByteArray::number(p.code) + '\n' + QByteArray::number(p.out.size()) + '\n' + p.out
                               + p.err;
        // A pipe may take less than it is offered, so the loop goes on from where the last write
        // stopped.
        for (qsizetype done = 0; done < all.size();) {
            const ssize_t n = ::write(pipefd[1], all.constData() + done, size_t(all.size() - done));
            if (n <= 0)
                ::_exit(1);
            done += n;
        }
        ::_exit(0);
    }
    ::close(pipefd[1]);
    // The parent's copy of the writing end has to be closed by now: as long as it was open, read()
    // would never report the end of the child's message.
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    while (!ended) {
        // The time left is worked out anew on each turn, so the deadline covers the whole message
        // and not each piece. With 5000 ms given and 3000 gone, poll() waits at most 2000.
        const qint64 left = deadlinems - clock.elapsed();
        pollfd pfd{pipefd[0], POLLIN, 0};
        const int ready = left > 0 ? ::poll(&pfd, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means that the time is up. Another error of poll() is treated in the same way, with
        // ended still false.
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(pipefd[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ended = true;
        else
            got.append(buffer, n);
    }
    ::close(pipefd[0]);
    // The child is not waited for in this branch, since one stuck in a file call would hold up the
    // parent as well.
    if (!ended) {
        // Left behind; it ends by itself should the server ever answer.
        ::kill(child, SIGKILL);
        out(QStringLiteral(u"成績一覧のあるファイルサーバーが応答しません。\nフォルダー：%1\n").arg(where), stderr);
        return std::nullopt;
    }
    ::waitpid(child, nullptr, 0);
    // Only the first two line ends separate fields. Those inside the texts do no harm, because the
    // length tells where out stops and err begins.
    const qsizetype first = got.indexOf('\n');
    const qsizetype second = got.indexOf('\n', first + 1);
    // A missing line end means that the child stopped before it had sent both numbers.
    if (first < 0 || second < 0)
        return std::nullopt;
    printout p;
    p.code = got.left(first).toInt();
    const qsizetype outsize = got.mid(first + 1, second - first - 1).toLongLong();
    const QByteArray text = got.mid(second + 1);
    p.out = text.left(outsize);
    p.err = text.mid(outsize);
    return p;
}

namespace {
// What a root command did to standard output, a refusal to standard error.
template<class outcome>
int told(const outcome &done)
{
    // The lines come out even when the command is then refused, so the steps already reported can
    // be seen. The flush keeps them ahead of the refusal.
    for (const QString &l : done.lines)
        out(l + u'\n', stdout);
    std::fflush(stdout);
    // A command that went through but met problems still ends with status 1, so a script can
    // notice.
    if (done.ok)
        return done.problems > 0 ? 1 : 0;
    out(done.refusal + u'\n', stderr);
    return 1;
}
} // namespace

int setupclass(const commandline &line)
{
    return told(classroom::setup(line.classfolder, line.group, line.setting));
}

int pointatclass(const commandline &line)
{
    return told(useclass::use(line.classfolder));
}
