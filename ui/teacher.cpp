#include "teacher.h"

#include "notice.h"
#include "question.h"
#include "rankfile.h"
#include "rankio.h"
#include "rankplace.h"
#include "rankstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <pwd.h>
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

rankstore::listfile thelist(const commandline &line, const QString &programdir)
{
    return rankstore::listfile(rankingpath(rankplace(programdir, line.folder)), !line.folder.isEmpty());
}

QString folderof(const rankstore::listfile &list, const rankstore::failure &why)
{
    return why.folder.isEmpty() ? QFileInfo(list.path).absolutePath() : why.folder;
}

// What failed, in the teacher's words, then the step, the path and errno for
// whoever looks further.
printout failed(const QString &what, const rankstore::listfile &list, const rankstore::failure &why)
{
    printout p;
    p.code = 1;
    QString reason = why.error == ENOENT && why.path == list.path ? notes::nolist() : notes::reason(why.error);
    if (!why.blocker.isEmpty())
        reason = notes::blockedby(reason, why.blocker, why.owner);
    p.err = local(QStringLiteral(u"%1\nフォルダー：%2\n理由：%3\n").arg(what, folderof(list, why), reason))
            + local(QStringLiteral("tovak: %1 %2: %3\n")
                        .arg(why.step, why.path.isEmpty() ? list.path : why.path,
                             QString::fromLocal8Bit(std::strerror(why.error))));
    return p;
}

// Empty when this account may change the list; else what it is told.
std::optional<printout> refused(const rankstore::listfile &list)
{
    rankstore::failure why;
    if (rankstore::mayreset(list, &why))
        return std::nullopt;
    if (why.error != EPERM)
        return failed(QStringLiteral(u"成績一覧のフォルダーを調べられませんでした。"), list, why);
    printout p;
    p.code = 1;
    p.err = local(QStringLiteral(u"このコマンドは、先生（成績一覧のフォルダーの持ち主%1）か root だけが使えます。"
                                 u"このアカウント（%2）では使えません。\nフォルダー：%3\n何も変えていません。\n")
                      .arg(why.owner.isEmpty() ? QString() : QStringLiteral(u"、") + why.owner, me(),
                           folderof(list, why)));
    return p;
}

// Writes bytes to a new file at path: never over anything that stands there.
int writenew(const QString &path, const QByteArray &bytes)
{
    int fd = -1;
    if (const int e = rankio::createnew(QFile::encodeName(path), 0644, fd))
        return e;
    int e = rankio::writeall(fd, bytes);
    if (e == 0)
        e = rankio::syncfile(fd);
    rankio::closefile(fd);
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
        return failed(QStringLiteral(u"成績一覧を読めないので、控えを書けませんでした。何も消していません。"), list, why);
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
            return failed(QStringLiteral(u"控えを書けませんでした。何も消していません。"), list, why);
        }
        written = name;
        return p;
    }
    p.code = 1;
    p.err = local(QStringLiteral(u"控えの名前がどれも使われています。何も消していません。\n"));
    return p;
}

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

QString where(const commandline &line, const QString &programdir)
{
    return line.folder.isEmpty() ? QDir::toNativeSeparators(programdir) : line.folder;
}

} // namespace

QString backupname(const QString &list)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = list + QStringLiteral(".backup-") + stamp;
    for (int n = 2; rankstore::present(name); ++n)
        name = list + QStringLiteral(".backup-") + stamp + u'-' + QString::number(n);
    return name;
}

int newterm(const commandline &line, const QString &programdir, int deadlinems, FILE *answers)
{
    const std::optional<printout> checked = inchild(where(line, programdir), deadlinems, [&] {
        const rankstore::listfile list = thelist(line, programdir);
        if (const std::optional<printout> no = refused(list))
            return *no;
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
    return print(inchild(where(line, programdir), deadlinems, [&] {
        const rankstore::listfile list = thelist(line, programdir);
        if (const std::optional<printout> no = refused(list))
            return *no;
        QString backup;
        printout p = writebackup(list, backup);
        if (p.code != 0)
            return p;
        p.out = local(QStringLiteral(u"控えを書きました：%1\n（もどすには tovak --restore %1）\n").arg(backup));
        rankstore::failure why;
        switch (rankstore::reset(list, &why)) {
        case rankstore::outcome::stored:
        case rankstore::outcome::unchanged:
            p.out += local(QStringLiteral(u"成績一覧を消去しました。新しい学期です：%1\n").arg(list.path));
            return p;
        case rankstore::outcome::unsure: {
            printout f = failed(QStringLiteral(u"消去できたかどうか、わかりません（ファイルサーバーとのつながり）。"
                                               u"tovak --print-rankings で確かめてください。"),
                                list, why);
            f.out = p.out;
            return f;
        }
        default: {
            printout f = failed(QStringLiteral(u"成績一覧を消去できませんでした。記録は元のままです。"), list, why);
            f.out = p.out;
            return f;
        }
        }
    }));
}

int backup(const commandline &line, const QString &programdir, int deadlinems)
{
    return print(inchild(where(line, programdir), deadlinems, [&] {
        const rankstore::listfile list = thelist(line, programdir);
        if (const std::optional<printout> no = refused(list))
            return *no;
        rankfile::records table;
        rankstore::failure why;
        if (!rankstore::read(list, table, &why))
            return failed(QStringLiteral(u"成績一覧を読めませんでした。"), list, why);
        printout p;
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

} // namespace teacher
