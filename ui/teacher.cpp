/*
 * Carries out four terminal commands on a ranking list: clear it, copy it, put a copy back, and
 * show where its places came from. Each goes through asteacher(), which finds the list and checks
 * the right to change it inside a child process, then runs the command's own lambda there. The
 * lambda's result comes back only as a printout, whose code and text print() turns into the exit
 * code. The two commands that replace the list make two such passes with the question between
 * them, so whatever the second pass needs from the first must travel through the first printout's
 * out.
 */
#include "teacher.h"

#include "notice.h"
#include "rankfile.h"
#include "rankio.h"
#include "rankplace.h"
#include "rankstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace teacher {

namespace {

QByteArray local(const QString &t)
{
    return t.toLocal8Bit();
}

QString me()
{
    const uid_t uid = geteuid();
    const passwd *pw = getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

// The second argument tells rankstore whether the folder was named on the command line rather than
// derived from programdir.
rankstore::listfile thelist(const commandline &line, const QString &programdir)
{
    return rankstore::listfile(rankingpath(rankplace(programdir, line.folder)), !line.folder.isEmpty());
}

// Falls back to the directory of the list's path when the failure names no folder, so the message
// can still show one.
QString folderof(const rankstore::listfile &list, const rankstore::failure &why)
{
    return why.folder.isEmpty() ? QFileInfo(list.path).absolutePath() : why.folder;
}


// Empty when this account may change the list; else what it is told.
std::optional<printout> refused(const rankstore::listfile &list)
{
    rankstore::failure why;
    if (rankstore::mayreset(list, &why))
        return std::nullopt;
    // EPERM is the plain answer "not yours". Another error means that the check itself failed, and
    // it is reported as a storage failure instead of blaming the account.
    if (why.error != EPERM)
        return storefailure(QStringLiteral(u"成績一覧のフォルダーを調べられませんでした。"), list, why);
    printout p;
    p.code = 1;
    // The three values go in through one arg() call, so a % sign in a folder or account name is
    // not taken for a placeholder.
    p.err = local(QStringLiteral(u"このコマンドは先生のもので、root か成績一覧のフォルダーの持ち主%1だけが使えます。"
                                 u"このアカウント（%2）では使えません。\nフォルダー：%3\n何も変えていません。\n")
                      .arg(why.owner.isEmpty() ? QString() : u'（' + why.owner + u'）', me(), folderof(list, why)));
    return p;
}

// Writes bytes to a new file at path: never over anything that stands there.
int writenew(const QString &path, const QByteArray &bytes)
{
    // Returns 0 or the error number. EEXIST from createnew() reaches the caller unchanged, and
    // callers rely on it to tell a taken name from a real failure.
    int fd = -1;
    if (const int e = rankio::createnew(QFile::encodeName(path), 0644, fd))
        return e;
    int e = rankio::writeall(fd, bytes);
    // Syncing comes before closing so that a disk error found only at that point still counts as a
    // failed write.
    if (e == 0)
        e = rankio::syncfile(fd);
    rankio::closefile(fd);
    // Reached only when this call created the file, so the removal takes away a partial copy and
    // not somebody's earlier file.
    if (e != 0)
        rankio::removefile(QFile::encodeName(path));
    return e;
}

// The list as it is now, in the 900-byte format, to a backup beside it.
// Empty out (and p.code 1) when it could not be written.
printout writebackup(const rankstore::listfile &list, QString &written)
{
    printout p;
    rankfile::records table;
    rankstore::failure why;
    if (!rankstore::read(list, table, &why))
        return storefailure(QStringLiteral(u"成績一覧を読めないので、控えを書けませんでした。何も消していません。"), list, why);
    // backupname() only looks for a free name, and another process can take it before writenew()
    // creates it. EEXIST therefore asks for a fresh name, up to five times; any other error ends
    // the attempt at once.
    for (int tries = 0; tries < 5; ++tries) {
        const QString name = backupname(list.path);
        const int e = writenew(name, rankfile::compose(table));
        if (e == EEXIST)
            continue;
        if (e != 0) {
            why = {};
            why.step = QStringLiteral("writing the backup");
            why.path = name;
            why.error = e;
            return storefailure(QStringLiteral(u"控えを書けませんでした。何も消していません。"), list, why);
        }
        written = name;
        return p;
    }
    p.code = 1;
    p.err = local(QStringLiteral(u"控えの名前がどれも使われています。何も消していません。\n"));
    return p;
}

// End of input counts as no, and so does a bare Enter. The line is trimmed and lowercased first,
// so " YES" agrees, as does a full-width Y from a Japanese input method.
bool agreed(FILE *answers)
{
    char buffer[64] = {};
    if (!std::fgets(buffer, sizeof buffer, answers))
        return false;
    const QString a = QString::fromLocal8Bit(buffer).trimmed().toLower();
    return a == QLatin1String("y") || a == QLatin1String("yes") || a == QStringLiteral(u"ｙ");
}

bool ask(const QString &question, FILE *answers)
{
    std::fputs(local(question + QStringLiteral(u"\n続けるときは y を入れて Enter を押します：")).constData(), stdout);
    // The prompt does not end in a newline, so without the flush it could stay in the buffer while
    // the program already waits for the answer.
    std::fflush(stdout);
    if (agreed(answers))
        return true;
    std::fputs(local(QStringLiteral(u"\nやめました。成績一覧は元のままです。\n")).constData(), stderr);
    return false;
}

// A child's first line, then the rest.
std::pair<QString, QByteArray> split(const QByteArray &out)
{
    const qsizetype n = out.indexOf('\n');
    return {QString::fromLocal8Bit(out.left(n)), out.mid(n + 1)};
}

// An invalid time gives an empty string, which originnote() then leaves out.
QString when(const QDateTime &t)
{
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString where(const commandline &line, const QString &programdir)
{
    return line.folder.isEmpty() ? QDir::toNativeSeparators(programdir) : line.folder;
}

// work on the list, in a child, for who may change it; anyone else is
// refused before it runs.
std::optional<printout> asteacher(const commandline &line, const QString &programdir, int deadlinems,
                                  const std::function<printout(const rankstore::listfile &)> &work)
{
    // The check is repeated on every call, so the second pass of a command does not lean on what
    // the first one found before the question.
    return inchild(where(line, programdir), deadlinems, [&] {
        const rankstore::listfile list = thelist(line, programdir);
        if (const std::optional<printout> no = refused(list))
            return *no;
        return work(list);
    });
}

} // namespace

// A second backup within the same second gets "-2" after the stamp, the next "-3". The name is
// free only at the moment of the look, so whoever creates the file must still refuse an existing
// one.
QString backupname(const QString &list)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = list + QStringLiteral(".backup-") + stamp;
    for (int n = 2; rankstore::present(name); ++n)
        name = list + QStringLiteral(".backup-") + stamp + u'-' + QString::number(n);
    return name;
}

QString originnote(const rankfile::record &r, const rankstore::origin &o)
{
    // Only the parts that are known are joined, so a missing host leaves no gap or stray
    // separator.
    QStringList known;
    for (const QString &k : {o.account, o.host, when(o.time)})
        if (!k.isEmpty())
            known << k;
    switch (o.from) {
    case rankstore::origin::game:
        return known.join(QStringLiteral("  "));
    case rankstore::origin::foreign:
        return QStringLiteral(u"ゲームの記録ではありません") + (known.isEmpty() ? QString() : u'（' + known.join(u'、') + u'）');
    case rankstore::origin::base:
        break;
    }
    // A place is empty only if its score is 0 and its name is blank once spaces and NUL padding
    // are gone. A score of 0 with a name still gets the note.
    const bool empty = r.score == 0 && rankfile::decodename(r.name).trimmed().remove(QChar(0)).isEmpty();
    return empty ? QString() : QStringLiteral(u"前からの一覧");
}

int newterm(const commandline &line, const QString &programdir, int deadlinems, FILE *answers)
{
    // The first pass changes nothing. It stops an account without the right before any question is
    // asked, and returns the list's path for that question.
    const std::optional<printout> checked = asteacher(line, programdir, deadlinems, [&](const rankstore::listfile &list) {
        printout p;
        p.out = local(list.path) + '\n';
        return p;
    });
    if (!checked || checked->code != 0)
        return print(checked);
    const QString path = split(checked->out).first;
    if (!line.yes
        && !ask(QStringLiteral(u"新しい学期にします：成績一覧 %1 の４つの範囲のベスト５を消去します。\n"
                               u"その前に、今の成績一覧の控えを同じフォルダーに書きます。")
                    .arg(path),
                answers))
        return 1;
    return print(asteacher(line, programdir, deadlinems, [&](const rankstore::listfile &list) {
        QString backup;
        // The backup must succeed before the reset below; a failure returns here with the list
        // untouched.
        printout p = writebackup(list, backup);
        if (p.code != 0)
            return p;
        // Set before the reset and copied into the failure results below, so the backup's name is
        // shown even when clearing fails or its outcome is unknown.
        p.out = local(QStringLiteral(u"控えを書きました：%1\n（もどすには tovak --restore %1）\n").arg(backup));
        rankstore::failure why;
        switch (rankstore::reset(list, &why)) {
        case rankstore::outcome::stored:
        case rankstore::outcome::unchanged:
            p.out += local(QStringLiteral(u"成績一覧を消去しました。新しい学期です：%1\n").arg(list.path));
            return p;
        case rankstore::outcome::unsure: {
            printout f = storefailure(QStringLiteral(u"消去できたかどうか、わかりません（ファイルサーバーとのつながり）。"
                                               u"tovak --print-rankings で確かめてください。"),
                                list, why);
            f.out = p.out;
            return f;
        }
        default: {
            printout f = storefailure(QStringLiteral(u"成績一覧を消去できませんでした。記録は元のままです。"), list, why);
            f.out = p.out;
            return f;
        }
        }
    }));
}

int backup(const commandline &line, const QString &programdir, int deadlinems)
{
    return print(asteacher(line, programdir, deadlinems, [&](const rankstore::listfile &list) {
        rankfile::records table;
        rankstore::failure why;
        if (!rankstore::read(list, table, &why))
            return storefailure(QStringLiteral(u"成績一覧を読めませんでした。"), list, why);
        printout p;
        // Unlike the automatic backups, the name is the user's choice, so a taken name is reported
        // and not replaced by another.
        const int e = writenew(line.file, rankfile::compose(table));
        if (e == EEXIST) {
            p.code = 1;
            p.err = local(QStringLiteral(u"%1 はもうあります。上書きはしないので、ほかの名前にしてください。\n").arg(line.file));
        } else if (e != 0) {
            p.code = 1;
            p.err = local(QStringLiteral(u"控えを書けませんでした：%1\n理由：%2\n").arg(line.file, notes::reason(e)))
                    + local(QStringLiteral("tovak: writing the backup %1: %2\n")
                                .arg(line.file, QString::fromLocal8Bit(std::strerror(e))));
        } else {
            p.out = local(QStringLiteral(u"成績一覧 %1 の控えを書きました：%2\n").arg(list.path, line.file));
        }
        return p;
    }));
}

namespace {

// A teacher's list file: at most the 900 bytes of a list, a regular file.
constexpr qsizetype listbytes = 900;

// Code 0 means that bytes holds 1 to 900 bytes. Shorter files pass; their content is not examined
// here.
printout readlistfile(const QString &file, QByteArray &bytes)
{
    printout p;
    int fd = -1;
    struct stat st;
    int e = rankio::openexisting(QFile::encodeName(file), O_RDONLY, fd, st);
    if (e == 0) {
        // Asking for one byte more than allowed exposes a file that is too big: a 900-byte file
        // yields 900, a larger one 901, without reading it all.
        e = rankio::readall(fd, listbytes + 1, bytes);
        rankio::closefile(fd);
    }
    p.code = 1;
    // The read error is tested first, because bytes may also be empty after a failure and would
    // then be reported as an empty file.
    if (e != 0)
        p.err = local(QStringLiteral(u"%1 を読めません。\n理由：%2\n")
                          .arg(file, e == ENOENT ? QStringLiteral(u"ファイルがありません")
                                     : e == rankio::notregular ? QStringLiteral(u"ふつうのファイルではありません")
                                                               : notes::reason(e)));
    else if (bytes.isEmpty())
        p.err = local(QStringLiteral(u"%1 は空のファイルです。成績一覧の控えではありません"
                                     u"（成績一覧を空にするには tovak --new-term）。\n")
                          .arg(file));
    else if (bytes.size() > listbytes)
        p.err = local(QStringLiteral(u"%1 は 900 バイトより大きいので、成績一覧の控えではありません。\n").arg(file));
    else
        p.code = 0;
    return p;
}


} // namespace

int restore(const commandline &line, const QString &programdir, int deadlinems, FILE *answers)
{
    const std::optional<printout> checked = asteacher(line, programdir, deadlinems, [&](const rankstore::listfile &list) {
        QByteArray bytes;
        printout p = readlistfile(line.file, bytes);
        // The path goes on the first line and the file's raw bytes after it, the layout split()
        // takes apart in the parent.
        if (p.code == 0)
            p.out = local(list.path) + '\n' + bytes;
        return p;
    });
    if (!checked || checked->code != 0)
        return print(checked);
    const std::pair<QString, QByteArray> got = split(checked->out);
    const QString &path = got.first;
    const QByteArray &bytes = got.second;
    // Parsing serves only the display. The second pass hands over these same raw bytes and does
    // not read the file again, so what was shown is what gets restored, even if the file changes
    // while the question waits.
    if (!line.yes) {
        const QString shown = listtext(line.file, rankfile::parse(bytes));
        if (!ask(shown + QStringLiteral(u"\nこの控えを成績一覧 %1 にもどします。"
                                        u"今の成績一覧は、先に同じフォルダーの控えに書きます。")
                             .arg(path),
                 answers))
            return 1;
    }
    return print(asteacher(line, programdir, deadlinems, [&](const rankstore::listfile &list) {
        // Only the name is chosen here; rankstore::restore() receives it together with the new
        // content, so there is no separate writebackup() step as in newterm().
        const QString backup = backupname(list.path);
        rankstore::failure why;
        printout p;
        switch (rankstore::restore(list, bytes, backup, &why)) {
        case rankstore::outcome::stored:
        case rankstore::outcome::unchanged:
            p.out = local(QStringLiteral(u"前の成績一覧の控えを書きました：%1\n"
                                         u"成績一覧を %2 のとおりにもどしました：%3\n")
                              .arg(backup, line.file, list.path));
            return p;
        case rankstore::outcome::refused:
            return storefailure(QStringLiteral(u"もどせませんでした。成績一覧は元のままです。"), list, why);
        case rankstore::outcome::unsure:
            return storefailure(QStringLiteral(u"もどせたかどうか、わかりません（ファイルサーバーとのつながり）。"
                                         u"tovak --print-rankings で確かめてください。"),
                          list, why);
        default:
            return storefailure(QStringLiteral(u"もどせませんでした。成績一覧は元のままです。"), list, why);
        }
    }));
}

int details(const commandline &line, const QString &programdir, int deadlinems)
{
    return print(asteacher(line, programdir, deadlinems, [&](const rankstore::listfile &list) {
        rankfile::records table;
        QList<rankstore::origin> from;
        rankstore::failure why;
        if (!rankstore::details(list, table, from, &why))
            return storefailure(QStringLiteral(u"成績一覧を読めませんでした。"), list, why);
        QStringList notes;
        for (int s = 0; s < 20; ++s)
            notes << originnote(table[s], from.value(s));
        printout p;
        p.out = local(listtext(list.path, table, notes)
                      + QStringLiteral(u"\n名前のあとは、保存したアカウント、コンピューター、時刻です。\n"));
        return p;
    }));
}

} // namespace teacher
