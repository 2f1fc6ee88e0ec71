// The teacher's set-up of a class folder, as root: what it makes and with
// which owners and modes, a second run that changes nothing, a folder a
// pupil used before, and the folders it refuses, leaving them as they were.
// The pupils are scratch accounts (numbers no one uses) acting through
// setpriv; the group is made by the set-up itself and removed afterwards.

#include "classroom.h"
#include "rankentry.h"
#include "rankfile.h"
#include "rankstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <grp.h>
#include <sys/mount.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr uid_t pupil = 4242; // no account of the machine
constexpr uid_t classmate = 4243;

QByteArray native(const QString &p)
{
    return QFile::encodeName(p);
}

struct stat statof(const QString &p)
{
    struct stat st {};
    if (lstat(native(p).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

QString looks(const QString &p)
{
    const struct stat st = statof(p);
    const group *gr = getgrgid(st.st_gid);
    return u"%1 %2 %3"_s.arg(st.st_uid).arg(gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid))
        .arg(st.st_mode & 07777, 0, 8);
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the fixture");
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A list an earlier version left: 21 records, "Aki" 42 at rank 1 of range 0.
QByteArray earlierlist()
{
    QByteArray b = QByteArray("Aki       ") + char(42) + char(0);
    b += QByteArray(20 * 12, '\0');
    return b;
}

// A shell command run as an account that is not root, in the group gid
// when given; its exit code.
int as(uid_t uid, gid_t gid, const QString &command)
{
    QStringList args{u"--reuid=%1"_s.arg(uid), u"--regid=%1"_s.arg(gid ? gid : uid)};
    args << (gid ? u"--groups=%1"_s.arg(gid) : u"--clear-groups"_s);
    args << u"sh"_s << u"-c"_s << command;
    QProcess p;
    p.start(u"setpriv"_s, args);
    if (!p.waitForFinished(20000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Gives path the last change of two days ago, as a file the store has long
// read; a link itself, not what it leads to.
void twodaysold(const QString &path)
{
    timespec when[2];
    clock_gettime(CLOCK_REALTIME, &when[0]);
    when[0].tv_sec -= 2 * 86400;
    when[1] = when[0];
    if (utimensat(AT_FDCWD, native(path).constData(), when, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot age the fixture");
}

// An entry a game of the pupil's could have written in folder: commit
// counter c of score in range 0, under its own name, after the reset or
// restore named after (none: before any); two days old when old.
QString entryfile(const QString &entries, quint64 c, i16 score, uid_t owner, bool old = false,
                  const QString &after = {})
{
    rankentry::entry e;
    e.what = rankentry::commitkind;
    e.counter = c;
    e.score = score;
    e.after = after;
    e.name = rankfile::encodename(u"Ken"_s);
    e.file = u"%1.000000.1.%2.pc.e"_s.arg(1700000000 + c, 11, 10, QChar(u'0')).arg(c, 16, 16, QChar(u'0'));
    const QString path = entries + u'/' + e.file;
    write(path, rankentry::encode(e));
    if (chown(native(path).constData(), owner, owner) != 0 || chmod(native(path).constData(), 0444) != 0)
        throw std::runtime_error("cannot give the entry away");
    if (old)
        twodaysold(path);
    return e.file;
}

int filesin(const QString &folder)
{
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
}

} // namespace

class testclassroom : public QObject {
    Q_OBJECT

    QTemporaryDir top; // root's alone, under the sticky /tmp
    QTemporaryDir xdg; // where the system-wide setting goes
    QString groupname;
    gid_t gid = 0;

    QString path(const QString &name) const { return top.filePath(name); }
    // The folder in which the store keeps account uid's entries, made as the
    // set-up makes it for each member of the group (the scratch accounts are
    // in no group file, so the set-up cannot find them).
    QString admitted(const QString &folder, uid_t uid)
    {
        rankstore::failure why;
        if (!rankstore::admit(rankstore::listfile(folder + u"/tovak.rnk"_s), uid, &why))
            throw std::runtime_error("cannot admit the pupil");
        return folder + u"/tovak.rnk.d/accounts/%1"_s.arg(uid);
    }
    // The set-up of a fresh folder name under top, the group made on the way.
    classroom::outcome setup(const QString &folder, bool setting = true)
    {
        const classroom::outcome o = classroom::setup(folder, groupname, setting);
        if (const group *gr = getgrnam(native(groupname).constData()))
            gid = gr->gr_gid;
        return o;
    }

private slots:
    void initTestCase()
    {
        if (geteuid() != 0)
            QSKIP("needs root: the set-up is root's, and its tests act as pupils through setpriv");
        if (QStandardPaths::findExecutable(u"setpriv"_s).isEmpty()
            || QStandardPaths::findExecutable(u"groupadd"_s, {u"/usr/sbin"_s, u"/sbin"_s}).isEmpty())
            QSKIP("needs setpriv (util-linux) and groupadd (passwd)");
        QVERIFY(top.isValid() && xdg.isValid());
        QVERIFY(chmod(native(top.path()).constData(), 0755) == 0); // pupils may pass
        qputenv("XDG_CONFIG_DIRS", native(xdg.path()));
        groupname = u"tvkclass%1"_s.arg(getpid());
        QVERIFY(!getgrnam(native(groupname).constData()));
    }
    void cleanupTestCase()
    {
        // The refusals' group too, should a refusal have gone ahead.
        for (const QString &g : {groupname, u"tvknone%1"_s.arg(getpid())})
            if (!g.isEmpty() && getgrnam(native(g).constData()))
                QProcess::execute(u"groupdel"_s, {g});
    }

    // The first run makes the group, the folder and every file the game
    // uses in it, root's and the group's, and names the folder in the
    // system-wide setting, as the game reads it; then says how to add a
    // pupil and that the pupil must log in again.
    void aNewClassFolderIsMadeWithItsFilesGroupAndSetting()
    {
        const QString folder = path(u"srv/class 1"_s);
        const classroom::outcome o = setup(folder);
        QVERIFY2(o.ok, qPrintable(o.refusal));
        QVERIFY(gid != 0);
        const QString g = groupname;
        QCOMPARE(looks(folder), u"0 %1 3775"_s.arg(g));
        QCOMPARE(looks(folder + u"/tovak.rnk"_s), u"0 %1 664"_s.arg(g));
        QCOMPARE(looks(folder + u"/tovak.rnk.d"_s), u"0 %1 3775"_s.arg(g));
        QCOMPARE(looks(folder + u"/tovak.rnk.d/base"_s), u"0 %1 444"_s.arg(g));
        QCOMPARE(looks(path(u"srv"_s)), u"0 root 755"_s); // a folder on the way, made open to pass
        QVERIFY(S_ISREG(statof(folder + u"/tovak.rnk"_s).st_mode));
        QCOMPARE(QFileInfo(folder + u"/tovak.rnk"_s).size(), 900);

        QSettings setting(xdg.filePath(u"tovak.org/somiruta.conf"_s), QSettings::IniFormat);
        QCOMPARE(setting.value(u"rankings"_s).toString(), folder);
        QCOMPARE(looks(xdg.filePath(u"tovak.org/somiruta.conf"_s)), u"0 root 644"_s);

        const QString said = o.lines.join(u'\n');
        QVERIFY2(said.contains(u"グループ %1"_s.arg(g)), qPrintable(said));
        QVERIFY2(said.contains(u"usermod -a -G %1 "_s.arg(g)), qPrintable(said));
        // A pupil put in the group later has no folder of his own until the
        // set-up runs again.
        QVERIFY2(said.contains(u"tovak --setup-class %1 %2 をもう一度実行"_s.arg(folder, g)), qPrintable(said));
        QVERIFY2(said.contains(u"ログインすると"_s), qPrintable(said));
    }

    // Run again, nothing changes and it says so; the setting file keeps the
    // other keys a teacher put there.
    void aSecondRunChangesNothing()
    {
        const QString folder = path(u"twice"_s);
        QVERIFY(setup(folder).ok);
        QSettings(xdg.filePath(u"tovak.org/somiruta.conf"_s), QSettings::IniFormat)
            .setValue(u"timefactor"_s, u"2"_s);
        const QStringList names{u""_s, u"/tovak.rnk"_s, u"/tovak.rnk.d"_s, u"/tovak.rnk.d/base"_s};
        QStringList before;
        for (const QString &n : names)
            before << looks(folder + n) + u' ' + QString::number(statof(folder + n).st_ino);
        const QByteArray list = contents(folder + u"/tovak.rnk"_s);

        const classroom::outcome again = setup(folder);
        QVERIFY2(again.ok, qPrintable(again.refusal));
        QStringList after;
        for (const QString &n : names)
            after << looks(folder + n) + u' ' + QString::number(statof(folder + n).st_ino);
        QCOMPARE(after, before);
        QCOMPARE(contents(folder + u"/tovak.rnk"_s), list);
        for (const QString &line : again.lines)
            QVERIFY2(!line.startsWith(u"作りました"_s) && !line.startsWith(u"直しました"_s), qPrintable(line));
        QCOMPARE(QSettings(xdg.filePath(u"tovak.org/somiruta.conf"_s), QSettings::IniFormat).value(u"timefactor"_s),
                 QVariant(u"2"_s));
    }

    // A folder a pupil made and used with an earlier version: the pupil's
    // list, lock and copy. Afterwards the folder and the list are root's,
    // the class's entries still there, the earlier version's files gone;
    // the pupil can no longer remove or replace the list, and a classmate
    // in the group can still add a file of their own beside it.
    void aFolderAPupilUsedBeforeBecomesTheTeachers()
    {
        const QString folder = path(u"used"_s);
        QVERIFY(setup(path(u"first"_s)).ok); // the group exists from here on
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(chown(native(folder).constData(), pupil, gid) == 0);
        QVERIFY(chmod(native(folder).constData(), 02777) == 0);
        QCOMPARE(as(pupil, gid,
                    u"cd '%1' && printf 'Aki       *\\000' > tovak.rnk && chmod 600 tovak.rnk && : > tovak.rnk.lock"
                    u" && chmod 600 tovak.rnk.lock && : > tovak.rnk.new"_s.arg(folder)),
                 0);
        QCOMPARE(int(statof(folder + u"/tovak.rnk"_s).st_uid), int(pupil));

        const classroom::outcome o = setup(folder, false);
        QVERIFY2(o.ok, qPrintable(o.refusal));
        QCOMPARE(looks(folder), u"0 %1 3775"_s.arg(groupname));
        QCOMPARE(looks(folder + u"/tovak.rnk"_s), u"0 %1 664"_s.arg(groupname));
        QCOMPARE(contents(folder + u"/tovak.rnk"_s).left(12), QByteArray("Aki       *\0", 12));
        QVERIFY(!QFileInfo::exists(folder + u"/tovak.rnk.lock"_s));
        QVERIFY(!QFileInfo::exists(folder + u"/tovak.rnk.new"_s));
        QVERIFY2(o.lines.join(u'\n').contains(u"直しました"_s), qPrintable(o.lines.join(u'\n')));

        QVERIFY(as(pupil, gid, u"rm -f '%1/tovak.rnk'"_s.arg(folder)) != 0);
        QVERIFY(as(pupil, gid, u"mv '%1/tovak.rnk' '%1/gone'"_s.arg(folder)) != 0);
        QVERIFY(as(pupil, gid, u"rm -f '%1/tovak.rnk.d/base'"_s.arg(folder)) != 0);
        QVERIFY(QFileInfo::exists(folder + u"/tovak.rnk"_s));
        QCOMPARE(as(classmate, gid, u": > '%1/tovak.rnk.d/mine'"_s.arg(folder)), 0);
        QVERIFY(as(pupil, gid, u"rm -f '%1/tovak.rnk.d/mine'"_s.arg(folder)) != 0);
        // Not in the group: nothing to write.
        QVERIFY(as(classmate, 0, u": > '%1/tovak.rnk.d/outsider'"_s.arg(folder)) != 0);
    }

    // A group name that groupadd would not take, or that could lead anywhere
    // as a path: refused before anything is made, the group included.
    void aGroupNameThatIsNoPlainNameIsRefusedBeforeAnythingChanges_data()
    {
        QTest::addColumn<QString>("group");
        QTest::newRow("up and into another folder") << u"../x"_s;
        QTest::newRow("a slash") << u"class/1"_s;
        QTest::newRow("two dots") << u".."_s;
        QTest::newRow("two dots inside") << u"a..b"_s;
        QTest::newRow("a leading dot") << u".hidden"_s;
        QTest::newRow("a leading dash") << u"-g"_s;
        QTest::newRow("digits only") << u"1234"_s;
        QTest::newRow("a space") << u"class 1"_s;
        QTest::newRow("a colon") << u"a:b"_s;
        QTest::newRow("a control byte") << u"a\x1b]0;x"_s;
        QTest::newRow("kanji") << u"一年"_s;
        QTest::newRow("33 letters") << QString(33, u'a');
        QTest::newRow("empty") << QString();
    }
    void aGroupNameThatIsNoPlainNameIsRefusedBeforeAnythingChanges()
    {
        QFETCH(QString, group);
        const QString folder = path(u"badgroup"_s);
        const classroom::outcome o = classroom::setup(folder, group, true);
        QVERIFY(!o.ok);
        QVERIFY2(o.refusal.contains(u"グループの名前"_s), qPrintable(o.refusal));
        QVERIFY2(!o.refusal.contains(u'\x1b'), qPrintable(o.refusal));
        QVERIFY(!QFileInfo::exists(folder));
        if (!group.isEmpty())
            QVERIFY(!getgrnam(group.toLocal8Bit().constData()));
        QVERIFY(!QFileInfo::exists(xdg.filePath(u"tovak.org/somiruta.conf"_s))
                || !QSettings(xdg.filePath(u"tovak.org/somiruta.conf"_s), QSettings::IniFormat)
                        .value(u"rankings"_s).toString().contains(u"badgroup"_s));
    }

    // A folder as typed that is not absolute would be taken from wherever
    // the teacher's shell stands.
    void aRelativeFolderIsRefused()
    {
        const QString was = QDir::currentPath();
        QVERIFY(QDir::setCurrent(top.path()));
        const auto back = qScopeGuard([&] { QDir::setCurrent(was); });
        const classroom::outcome o = classroom::setup(u"relative/class"_s, groupname, true);
        QVERIFY(!o.ok);
        QVERIFY2(o.refusal.contains(u"/ で始まる"_s), qPrintable(o.refusal));
        QVERIFY(!QFileInfo::exists(path(u"relative"_s)));
    }

    // A folder on the way that root keeps but others may not pass: the
    // folder is made, and the teacher is told to open the way.
    void aFolderOnTheWayThatPupilsCannotPassIsToldOf()
    {
        const QString closed = path(u"closed"_s);
        QVERIFY(QDir().mkdir(closed) && chmod(native(closed).constData(), 0750) == 0);
        const classroom::outcome o = setup(closed + u"/class"_s, false);
        QVERIFY2(o.ok, qPrintable(o.refusal));
        const QStringList told = o.lines.filter(u"注意："_s);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(u"chmod o+x"_s), qPrintable(told[0]));
        const classroom::outcome open = setup(path(u"open/class"_s), false);
        QVERIFY(open.ok);
        QVERIFY(open.lines.filter(u"注意："_s).isEmpty());
    }

    // What stands at the list, told and put right. Before the first save a
    // cut list (an earlier version's, or one cut to 0 bytes) becomes the
    // class's base as far as it goes; after it, a cut or overwritten list is
    // written again from the entries. A list no game wrote, before the first
    // save, is refused: the class's list would start from it.
    void aCutOrForeignListIsToldAndPutRight_data()
    {
        QTest::addColumn<bool>("setupbefore"); // a set-up (and so the base) before the list was spoilt
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("said"); // words of the line or the refusal
        const QByteArray aki = earlierlist().left(12);
        QTest::newRow("an earlier list cut inside a record") << false << (aki + QByteArray(500 - 12, '\0')) << true
                                                              << u"500 バイトしかなく"_s;
        QTest::newRow("an earlier list of 0 bytes") << false << QByteArray() << true << u"0 バイトしかなく"_s;
        QTest::newRow("the class's list cut to 0 bytes") << true << QByteArray() << true << u"0 バイトしかなく"_s;
        QTest::newRow("the class's list overwritten, longer")
            << true << QByteArray(2000, 'x') << true << u"2000 バイトあり"_s;
        QTest::newRow("the class's list given a forged score")
            << true << (QByteArray("Zed       ") + char(0xff) + char(0x7f) + QByteArray(888, '\0')) << true
            << u"32767"_s;
        QTest::newRow("an earlier list with a forged score")
            << false << (QByteArray("Zed       ") + char(0xff) + char(0x7f) + QByteArray(888, '\0')) << false
            << u"32767"_s;
        QTest::newRow("an earlier list with an escape in a name")
            << false << (QByteArray("\x1b]0;hi\x07  ") + char(9) + char(0) + QByteArray(888, '\0')) << false
            << u"制御文字"_s;
    }
    void aCutOrForeignListIsToldAndPutRight()
    {
        QFETCH(bool, setupbefore);
        QFETCH(QByteArray, list);
        QFETCH(bool, ok);
        QFETCH(QString, said);
        QTemporaryDir here(top.filePath(u"list-XXXXXX"_s));
        QVERIFY(chmod(native(here.path()).constData(), 0755) == 0);
        const QString folder = here.filePath(u"class"_s);
        const QString listpath = folder + u"/tovak.rnk"_s;
        if (setupbefore) {
            QVERIFY(QDir().mkdir(folder));
            write(listpath, earlierlist());
            QVERIFY(setup(folder, false).ok);
        } else {
            QVERIFY(QDir().mkdir(folder));
        }
        write(listpath, list);
        const QString before = looks(folder);

        const classroom::outcome o = setup(folder, false);
        QCOMPARE(o.ok, ok);
        const QString all = o.lines.join(u'\n') + o.refusal;
        QVERIFY2(all.contains(said), qPrintable(all));
        if (!ok) {
            QCOMPARE(looks(folder), before);
            QCOMPARE(contents(listpath), list);
            QVERIFY(!QFileInfo::exists(folder + u"/tovak.rnk.d"_s));
            return;
        }
        QVERIFY2(o.lines.filter(u"バイトに書き直しました"_s).size() == 1, qPrintable(all));
        QCOMPARE(o.problems, 0);
        const QByteArray now = contents(listpath);
        QCOMPARE(now.size(), 900);
        // Aki's 42 stands where a list held it; a forged or cut record does not.
        QCOMPARE(now.left(12), list.size() >= 12 || setupbefore ? earlierlist().left(12) : QByteArray(12, '\0'));
        const classroom::outcome again = setup(folder, false);
        QVERIFY(again.lines.filter(u"バイトに書き直しました"_s).isEmpty());
    }

    // Files among the entries that can never count, per account, where a
    // pupil can put them: beside the account folders another name, and in
    // his own folder a cut or forged entry, a folder, a link, a temporary
    // file left a day ago, and a flood of his own entries, two days old,
    // that his own next save would remove (214 files, more than the store
    // reads there). Root removes them and names whose they were; the base,
    // the account folders, the entries that count and a game's temporary
    // file of a moment ago stay, and the flood, gone, is no problem. Beside
    // the list, other files are counted per account and left; a game's
    // temporary list left a day ago goes.
    void filesThatCanNeverCountAreRemovedAndTheirOwnersNamed()
    {
        const QString folder = path(u"littered"_s);
        QVERIFY(setup(folder, false).ok);
        const QString entries = folder + u"/tovak.rnk.d"_s;
        const QString mine = admitted(folder, pupil), theirs = admitted(folder, classmate);
        QCOMPARE(as(pupil, gid, u"cd '%1' && for i in 1 2 3 4 5 6 7 8 9 10; do echo junk > junk$i; done"_s.arg(entries)), 0);
        QCOMPARE(as(pupil, gid,
                    u"cd '%1' && for i in 1 2 3 4 5 6 7 8 9 10; do echo x > cut$i.e; done;"
                    u" mkdir d && : > d/a && : > d/b && ln -s /etc/passwd link.e && : > tmp.old && : > tmp.young"
                    u" && touch -d '2 days ago' tmp.old"_s.arg(mine)),
                 0);
        QCOMPARE(as(classmate, gid, u"cd '%1' && echo x > other.e; echo y > other.r"_s.arg(theirs)), 0);
        // Beside the list: the pupil's own files, and a game's temporary
        // lists, one left two days ago.
        QCOMPARE(as(pupil, gid,
                    u"cd '%1' && : > a.txt && : > b.txt && mkdir c && : > .tovak.rnk.1.tmp && : > .tovak.rnk.2.tmp"
                    u" && touch -d '2 days ago' .tovak.rnk.1.tmp"_s.arg(folder)),
                 0);
        // The pupil's flood: 200 valid entries of 40 in range 0, each later
        // one above the one before; the last five hide all the others.
        QStringList flood;
        for (quint64 c = 1; c <= 200; ++c)
            flood << entryfile(mine, c, 40, pupil, true);
        // A classmate's one real entry, below the flood's: it counts.
        const QString real = entryfile(theirs, 300, 30, classmate, true);
        QCOMPARE(filesin(mine), 214);

        const classroom::outcome o = setup(folder, false);
        QVERIFY2(o.ok, qPrintable(o.refusal));
        const QString said = o.lines.join(u'\n');
        // 10 junk, 10 cut, the folder and its 2 files, the link, the old
        // temporary file, 195 hidden entries.
        QVERIFY2(said.contains(u"4242 のファイル 220 個"_s), qPrintable(said));
        QVERIFY2(said.contains(u"4243 のファイル 2 個"_s), qPrintable(said));
        QCOMPARE(o.problems, 0);
        QCOMPARE(filesin(entries), 2); // base, accounts
        QCOMPARE(filesin(mine), 6);
        QCOMPARE(filesin(theirs), 1);
        for (const QString &kept : flood.mid(195) + QStringList{u"tmp.young"_s})
            QVERIFY2(QFileInfo::exists(mine + u'/' + kept), qPrintable(kept));
        QVERIFY(QFileInfo::exists(theirs + u'/' + real));
        QVERIFY2(said.contains(u"%1 の中の 4242 のファイル 3 個（ゲームは使いません）"_s.arg(folder)), qPrintable(said));
        QVERIFY2(said.contains(u"ゲームの古い一時ファイル 1 個"_s), qPrintable(said));
        for (const QString &kept : {u"a.txt"_s, u"b.txt"_s, u"c"_s, u".tovak.rnk.2.tmp"_s})
            QVERIFY2(QFileInfo::exists(folder + u'/' + kept), qPrintable(kept));
        QVERIFY(!QFileInfo::exists(folder + u"/.tovak.rnk.1.tmp"_s));
        QVERIFY(QFileInfo::exists(u"/etc/passwd"_s));

        const classroom::outcome again = setup(folder, false);
        QVERIFY2(again.lines.join(u'\n').contains(u"数に入らないファイルはありません"_s), qPrintable(again.lines.join(u'\n')));
    }

    // An account's folder flooded past what the store reads there (128
    // files): run again, the set-up clears what can never count, and while
    // more than 128 still stand it is a problem naming the account and its
    // folder. Entries written a moment ago still count (nothing goes before
    // what lets it go has stood a day) and stay; two days old, all but the
    // five on top go and nothing is left to tell.
    void aFloodedAccountFolderIsClearedAndToldNamingTheAccount_data()
    {
        QTest::addColumn<bool>("old");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("removed");
        QTest::newRow("a flood of a moment ago") << false << 300 << 10;
        QTest::newRow("a flood of two days ago") << true << 5 << 305;
    }
    void aFloodedAccountFolderIsClearedAndToldNamingTheAccount()
    {
        QFETCH(bool, old);
        QFETCH(int, left);
        QFETCH(int, removed);
        const QString folder = path(old ? u"flooded long ago"_s : u"flooded"_s);
        QVERIFY(setup(folder, false).ok);
        const QString mine = admitted(folder, pupil);
        QCOMPARE(as(pupil, gid, u"cd '%1' && for i in 1 2 3 4 5 6 7 8 9 10; do echo junk > junk$i; done"_s.arg(mine)), 0);
        for (quint64 c = 1; c <= 300; ++c)
            entryfile(mine, c, 40, pupil, old);
        const classroom::outcome o = setup(folder, false);
        QVERIFY2(o.ok, qPrintable(o.refusal));
        const QString said = o.lines.join(u'\n');
        QVERIFY2(said.contains(u"%1/tovak.rnk.d の中の 4242 のファイル %2 個"_s.arg(folder).arg(removed)), qPrintable(said));
        QCOMPARE(filesin(mine), left);
        const QStringList told = o.lines.filter(u"問題："_s).filter(u"128 個"_s);
        if (left <= 128) {
            QCOMPARE(told.size(), 0);
            QCOMPARE(o.problems, 0);
            return;
        }
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(u"%1 には 4242 のファイルが %2 個"_s.arg(mine).arg(left)), qPrintable(told[0]));
        QCOMPARE(o.problems, 1);
    }

    // Run again and again, the set-up never takes what the store keeps:
    // "accounts", an account's folder (an empty one too), the teacher's
    // restore and a pupil's entry that read it, however old; a pupil's entry
    // from before the restore, blanked by it for two days, goes.
    void aSecondRunKeepsTheAccountFoldersRestoresAndWhatCounts()
    {
        const QString folder = path(u"kept"_s);
        QVERIFY(setup(folder, false).ok);
        const QString entries = folder + u"/tovak.rnk.d"_s;
        const QString mine = admitted(folder, pupil), theirs = admitted(folder, classmate);
        const QString before = entryfile(mine, 1, 20, pupil, true);
        rankstore::failure why;
        QCOMPARE(rankstore::restore(rankstore::listfile(folder + u"/tovak.rnk"_s), earlierlist(), QString(), &why),
                 rankstore::outcome::stored);
        const QStringList restores = QDir(entries + u"/accounts"_s).entryList({u"*.s"_s}, QDir::Files);
        QCOMPARE(restores.size(), 1);
        twodaysold(entries + u"/accounts/"_s + restores[0]);
        const QString counts = entryfile(mine, 2, 30, pupil, true, restores[0]);
        const QStringList names{u"/accounts"_s, u"/accounts/4242"_s, u"/accounts/4243"_s};
        QStringList shapes;
        for (const QString &n : names)
            shapes << looks(entries + n);
        QCOMPARE(shapes[0], u"0 %1 755"_s.arg(groupname));
        QCOMPARE(shapes[1], u"4242 %1 755"_s.arg(groupname));

        for (int run = 0; run < 2; ++run) {
            const classroom::outcome o = setup(folder, false);
            QVERIFY2(o.ok, qPrintable(o.refusal));
            QStringList now;
            for (const QString &n : names)
                now << looks(entries + n);
            QCOMPARE(now, shapes);
            QVERIFY(QFileInfo::exists(entries + u"/accounts/"_s + restores[0]));
            QVERIFY(QFileInfo::exists(mine + u'/' + counts));
            QVERIFY(!QFileInfo::exists(mine + u'/' + before));
            QCOMPARE(filesin(theirs), 0);
        }
        rankfile::records table;
        QVERIFY(rankstore::read(rankstore::listfile(folder + u"/tovak.rnk"_s), table));
        QCOMPARE(rankfile::visible(rankfile::decodename(table[1].name)).trimmed(), u"Ken"_s);
    }

    // A pupil lays links in his own folder: at an entry's name and at a
    // temporary file's, to a file of root's; in place of a folder, to a
    // folder of root's; inside a folder of his, to that folder too. Root
    // removes the links themselves and follows none.
    void linksInAPupilsOwnFolderAreRemovedNotFollowed()
    {
        const QString folder = path(u"linked"_s);
        QVERIFY(setup(folder, false).ok);
        const QString mine = admitted(folder, pupil);
        const QString roots = path(u"roots"_s);
        QVERIFY(QDir().mkpath(roots));
        write(roots + u"/keep.e"_s, "root's");
        write(roots + u"/tmp.keep"_s, "root's");
        twodaysold(roots + u"/tmp.keep"_s);
        QCOMPARE(as(pupil, gid,
                    u"cd '%1' && ln -s '%2/keep.e' a.e && ln -s '%2/tmp.keep' tmp.x && touch -h -d '2 days ago' tmp.x"
                    u" && ln -s '%2' d.e && mkdir swap && ln -s '%2' swap/in && ln -s '%2/keep.e' swap/keep.e"_s
                        .arg(mine, roots)),
                 0);
        const classroom::outcome o = setup(folder, false);
        QVERIFY2(o.ok, qPrintable(o.refusal));
        QVERIFY2(o.lines.join(u'\n').contains(u"4242 のファイル 6 個"_s), qPrintable(o.lines.join(u'\n')));
        QCOMPARE(filesin(mine), 0);
        QCOMPARE(filesin(roots), 2);
        QCOMPARE(contents(roots + u"/keep.e"_s), QByteArray("root's"));
        QCOMPARE(contents(roots + u"/tmp.keep"_s), QByteArray("root's"));
    }

    // A pupil's own "accounts", made before the store kept one there: never
    // read by the store, which would refuse to give a pupil his folder while
    // it stands; the set-up removes it with what lies in it, and the store
    // can then make its own.
    void aPupilsOwnAccountsFolderIsLitter()
    {
        const QString folder = path(u"usurped"_s);
        QVERIFY(setup(folder, false).ok);
        const QString entries = folder + u"/tovak.rnk.d"_s;
        QVERIFY(!QFileInfo::exists(entries + u"/accounts"_s));
        QCOMPARE(as(pupil, gid, u"cd '%1' && mkdir -p accounts/4242 && : > accounts/4242/x.e"_s.arg(entries)), 0);
        const QString list = folder + u"/tovak.rnk"_s;
        QVERIFY(!rankstore::admit(list, classmate));
        const classroom::outcome o = setup(folder, false);
        QVERIFY2(o.ok, qPrintable(o.refusal));
        QVERIFY2(o.lines.join(u'\n').contains(u"4242 のファイル 3 個"_s), qPrintable(o.lines.join(u'\n')));
        QVERIFY(!QFileInfo::exists(entries + u"/accounts/4242/x.e"_s));
        QVERIFY(rankstore::admit(list, classmate));
        const QFileInfo accounts(entries + u"/accounts"_s);
        QVERIFY(accounts.isDir() && accounts.ownerId() == 0);
    }

    // A file system that cannot take a pupil's save, told in Japanese with
    // the system's words in brackets only: a full disk (the folder made
    // before: a problem; a new folder: refused before anything is made) and a
    // read-only one. A small tmpfs made here, removed after.
    void aFullOrReadOnlyDiskIsToldInJapanese_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("said");
        QTest::newRow("full, the folder made before") << "full" << true << u"ディスクがいっぱいです"_s;
        QTest::newRow("full, a new folder") << "fullnew" << false << u"ディスクがいっぱいです"_s;
        QTest::newRow("read-only (EROFS)") << "readonly" << false << u"読み取り専用です（"_s;
    }
    void aFullOrReadOnlyDiskIsToldInJapanese()
    {
        QFETCH(QString, how);
        QFETCH(bool, ok);
        QFETCH(QString, said);
        QTemporaryDir here(top.filePath(u"disk-XXXXXX"_s));
        QVERIFY(chmod(native(here.path()).constData(), 0755) == 0);
        const QString mnt = here.filePath(u"mnt"_s);
        QVERIFY(QDir().mkdir(mnt));
        if (mount("tvktest", native(mnt).constData(), "tmpfs", 0, "size=256k,mode=0755") != 0)
            QSKIP(qPrintable(u"cannot mount a tmpfs here (%1): a chroot or a container without the right"_s.arg(
                QString::fromLocal8Bit(strerror(errno)))));
        const auto unmount = qScopeGuard([&] { umount2(native(mnt).constData(), MNT_DETACH); });
        const QString made = mnt + u"/class"_s;
        QVERIFY(setup(made, false).ok);
        QString folder = made;
        if (how == "fullnew"_L1)
            folder = mnt + u"/another"_s;
        if (how == "readonly"_L1) {
            QCOMPARE(mount("tvktest", native(mnt).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
        } else {
            QFile fill(mnt + u"/fill"_s);
            QVERIFY(fill.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            while (fill.write(block) == block.size() && fill.flush()) {
            }
        }
        const classroom::outcome o = setup(folder, false);
        QCOMPARE(o.ok, ok);
        const QString all = o.lines.join(u'\n') + o.refusal;
        QVERIFY2(all.contains(said), qPrintable(all));
        if (ok) {
            QVERIFY(o.problems > 0);
            QVERIFY2(o.lines.filter(u"問題："_s).filter(said).size() == 1, qPrintable(all));
        }
        if (how == "fullnew"_L1)
            QVERIFY(!QFileInfo::exists(folder));
        // The system's own words, when there, stand only in brackets.
        const QString words = QString::fromLocal8Bit(strerror(EROFS));
        if (all.contains(words))
            QVERIFY2(all.contains(u"（"_s) && all.indexOf(words) > all.indexOf(said), qPrintable(all));
    }

    // What it cannot make safe it refuses, saying why, and leaves as it was.
    void whatCannotBeMadeSafeIsRefusedAndLeftAsItWas_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("said"); // a word of the refusal
        QTest::newRow("the folder is a link") << "link" << u"リンク"_s;
        QTest::newRow("the folder is a file") << "file" << u"フォルダーではありません"_s;
        QTest::newRow("a folder on the way is a pupil's") << "pupilparent" << u"持ち主が root ではありません"_s;
        QTest::newRow("a folder on the way anyone may write") << "openparent" << u"root 以外も書き込めます"_s;
        QTest::newRow("a folder on the way its group may write") << "groupparent" << u"root 以外も書き込めます"_s;
        QTest::newRow("a link on the way is a pupil's") << "pupillink" << u"リンク"_s;
        QTest::newRow("a FIFO at the list") << "fifolist" << u"FIFO"_s;
        QTest::newRow("a folder at the list") << "dirlist" << u"フォルダー"_s;
        QTest::newRow("a link at the list") << "linklist" << u"リンク"_s;
        QTest::newRow("a hard link at the list") << "hardlist" << u"ハードリンク"_s;
        QTest::newRow("a file where the entries go") << "fileentries" << u"ファイル"_s;
        QTest::newRow("a FIFO at the base") << "fifobase" << u"FIFO"_s;
    }
    void whatCannotBeMadeSafeIsRefusedAndLeftAsItWas()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, said);
        QTemporaryDir here(top.filePath(u"case-XXXXXX"_s));
        QVERIFY(chmod(native(here.path()).constData(), 0755) == 0);
        const QString outside = here.filePath(u"outside"_s);
        QVERIFY(QDir().mkdir(outside));
        QString folder = here.filePath(u"class"_s);
        const auto inside = [&](const QString &n) { return folder + u'/' + n; };
        if (fixture != "link"_L1 && fixture != "file"_L1 && !fixture.endsWith("parent"_L1)
            && fixture != "pupillink"_L1)
            QVERIFY(QDir().mkdir(folder) && chmod(native(folder).constData(), 0750) == 0);
        if (fixture == "link"_L1) {
            QVERIFY(QFile::link(outside, folder));
        } else if (fixture == "file"_L1) {
            write(folder, "notes");
        } else if (fixture.endsWith("parent"_L1)) {
            const QString parent = here.filePath(u"pupils"_s);
            QVERIFY(QDir().mkdir(parent));
            if (fixture == "pupilparent"_L1)
                QVERIFY(chown(native(parent).constData(), pupil, pupil) == 0);
            else if (fixture == "groupparent"_L1)
                QVERIFY(chown(native(parent).constData(), 0, pupil) == 0 && chmod(native(parent).constData(), 02770) == 0);
            else
                QVERIFY(chmod(native(parent).constData(), 0777) == 0);
            folder = parent + u"/class"_s;
        } else if (fixture == "pupillink"_L1) {
            QVERIFY(QFile::link(outside, here.filePath(u"via"_s)));
            QVERIFY(lchown(native(here.filePath(u"via"_s)).constData(), pupil, pupil) == 0);
            folder = here.filePath(u"via/class"_s);
        } else if (fixture == "fifolist"_L1) {
            QVERIFY(mkfifo(native(inside(u"tovak.rnk"_s)).constData(), 0666) == 0);
        } else if (fixture == "dirlist"_L1) {
            QVERIFY(QDir().mkdir(inside(u"tovak.rnk"_s)));
        } else if (fixture == "linklist"_L1) {
            write(outside + u"/list"_s, earlierlist());
            QVERIFY(QFile::link(outside + u"/list"_s, inside(u"tovak.rnk"_s)));
        } else if (fixture == "hardlist"_L1) {
            write(outside + u"/passwords"_s, "secret");
            QVERIFY(::link(native(outside + u"/passwords"_s).constData(), native(inside(u"tovak.rnk"_s)).constData())
                    == 0);
        } else if (fixture == "fileentries"_L1) {
            write(inside(u"tovak.rnk.d"_s), "x");
        } else if (fixture == "fifobase"_L1) {
            QVERIFY(QDir().mkdir(inside(u"tovak.rnk.d"_s)));
            QVERIFY(mkfifo(native(inside(u"tovak.rnk.d/base"_s)).constData(), 0666) == 0);
        }
        const QString folderbefore = looks(folder);
        const QString outsidebefore = looks(outside);
        const QString missing = u"tvknone%1"_s.arg(getpid());

        const classroom::outcome o = classroom::setup(folder, missing, true);
        QVERIFY(!o.ok);
        QVERIFY2(o.refusal.contains(said), qPrintable(o.refusal));
        QCOMPARE(looks(folder), folderbefore);
        QCOMPARE(looks(outside), outsidebefore);
        QVERIFY(!getgrnam(native(missing).constData())); // not even the group was made
        QVERIFY(!QFileInfo::exists(inside(u"tovak.rnk.d/base"_s)) || fixture == "fifobase"_L1);
        if (fixture == "hardlist"_L1)
            QCOMPARE(looks(outside + u"/passwords"_s).section(u' ', 2), u"644"_s);
    }
};

QTEST_GUILESS_MAIN(testclassroom)
#include "test_classroom.moc"
