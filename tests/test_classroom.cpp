// The teacher's set-up of a class folder, as root: what it makes and with
// which owners and modes, a second run that changes nothing, a folder a
// pupil used before, and the folders it refuses, leaving them as they were.
// The pupils are scratch accounts (numbers no one uses) acting through
// setpriv; the group is made by the set-up itself and removed afterwards.

#include "classroom.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <grp.h>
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

} // namespace

class testclassroom : public QObject {
    Q_OBJECT

    QTemporaryDir top; // root's alone, under the sticky /tmp
    QTemporaryDir xdg; // where the system-wide setting goes
    QString groupname;
    gid_t gid = 0;

    QString path(const QString &name) const { return top.filePath(name); }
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

    // What it cannot make safe it refuses, saying why, and leaves as it was.
    void whatCannotBeMadeSafeIsRefusedAndLeftAsItWas_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("said"); // a word of the refusal
        QTest::newRow("the folder is a link") << "link" << u"リンク"_s;
        QTest::newRow("the folder is a file") << "file" << u"フォルダーではありません"_s;
        QTest::newRow("a folder on the way is a pupil's") << "pupilparent" << u"持ち主が root ではありません"_s;
        QTest::newRow("a folder on the way anyone may write") << "openparent" << u"root 以外も書き込めます"_s;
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
        } else if (fixture == "pupilparent"_L1 || fixture == "openparent"_L1) {
            const QString parent = here.filePath(u"pupils"_s);
            QVERIFY(QDir().mkdir(parent));
            if (fixture == "pupilparent"_L1)
                QVERIFY(chown(native(parent).constData(), pupil, pupil) == 0);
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
