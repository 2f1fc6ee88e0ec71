// Where the list lies and whose it is, as a pupil's account finds it: the
// list really used (after every link) decides whether it is the pupil's own,
// for the pupil's extra time and for who may reset; a list beside the
// program that the pupil cannot read does not hide the per-user copy. Root
// can read and write everything, so every case runs in a child as the pupil
// (uid 4242, in the class's group 61000).

#include "rankfakes.h"
#include "ranking.h"
#include "rankplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr uid_t pupil = 4242;
constexpr gid_t classgroup = 61000;

QByteArray native(const QString &p)
{
    return QFile::encodeName(p);
}

void makefolder(const QString &path, uid_t uid, gid_t gid, mode_t mode)
{
    if (!QDir().mkpath(path) || ::chown(native(path).constData(), uid, gid) != 0
        || ::chmod(native(path).constData(), mode) != 0)
        throw std::runtime_error("cannot make the folder");
}

void makefile(const QString &path, const QByteArray &bytes, uid_t uid, gid_t gid, mode_t mode)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the fixture");
    f.close();
    if (::chown(native(path).constData(), uid, gid) != 0 || ::chmod(native(path).constData(), mode) != 0)
        throw std::runtime_error("cannot give the fixture away");
}

QByteArray list900()
{
    return QByteArray("Aki       ") + char(42) + char(0) + QByteArray(899 - 11, '\0');
}

} // namespace

class testrankplace : public QObject {
    Q_OBJECT

    QTemporaryDir top;
    QString home, classfolder;

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: every case runs as a pupil's account, made with setuid");
        QVERIFY(top.isValid());
        QVERIFY(::chmod(native(top.path()).constData(), 0755) == 0);
        // The pupil's home, and the class's folder as the teacher's set-up leaves it.
        home = top.filePath(u"home"_s);
        makefolder(home, pupil, pupil, 0755);
        classfolder = top.filePath(u"class"_s);
        makefolder(classfolder, 0, classgroup, 03775);
        makefile(classfolder + u"/tovak.rnk"_s, list900(), 0, classgroup, 0664);
        qputenv("HOME", native(home));
        qputenv("XDG_DATA_HOME", native(home + u"/.local/share"_s));
    }

    // Whose list a game plays on, by what is really there. An installed game
    // (a program folder the pupil cannot write) keeps the list in the
    // pupil's own data folder: the pupil's own.
    void theListReallyUsedDecidesWhetherItIsThePupilsOwn_data()
    {
        QTest::addColumn<QString>("program"); // "root", "pupil" or "class": the program folder's owner
        QTest::addColumn<QString>("named");   // the folder named: "", "priv", "privlink", "privhard", "classlink", "class"
        QTest::addColumn<bool>("own");
        QTest::newRow("an installed game: the list in the pupil's data folder") << "root" << "" << true;
        QTest::newRow("beside a program in the pupil's own folder") << "pupil" << "" << true;
        QTest::newRow("beside a program in the class's folder") << "class" << "" << false;
        QTest::newRow("the pupil's private folder named") << "root" << "priv" << true;
        QTest::newRow("a private folder holding a link to the class list") << "root" << "privlink" << false;
        QTest::newRow("a private folder holding a hard link to the class list") << "root" << "privhard" << false;
        QTest::newRow("a link of the pupil's to the class folder named") << "root" << "classlink" << false;
        QTest::newRow("the class folder named") << "root" << "class" << false;
    }
    void theListReallyUsedDecidesWhetherItIsThePupilsOwn()
    {
        QFETCH(QString, program);
        QFETCH(QString, named);
        QFETCH(bool, own);
        QTemporaryDir here(top.filePath(u"case-XXXXXX"_s));
        QVERIFY(::chmod(native(here.path()).constData(), 0755) == 0);
        QString programdir = here.filePath(u"bin"_s);
        if (program == "class"_L1)
            programdir = classfolder;
        else
            makefolder(programdir, program == "pupil"_L1 ? pupil : 0, program == "pupil"_L1 ? pupil : 0, 0755);
        QString folder;
        if (named == "class"_L1) {
            folder = classfolder;
        } else if (named == "classlink"_L1) {
            folder = here.filePath(u"mine"_s);
            QVERIFY(QFile::link(classfolder, folder));
            QVERIFY(::lchown(native(folder).constData(), pupil, pupil) == 0);
        } else if (!named.isEmpty()) {
            folder = here.filePath(u"priv"_s);
            makefolder(folder, pupil, pupil, 0700);
            const QString list = folder + u"/tovak.rnk"_s;
            if (named == "privlink"_L1) {
                QVERIFY(QFile::link(classfolder + u"/tovak.rnk"_s, list));
                QVERIFY(::lchown(native(list).constData(), pupil, pupil) == 0);
            } else if (named == "privhard"_L1) {
                QVERIFY(::link(native(classfolder + u"/tovak.rnk"_s).constData(), native(list).constData()) == 0);
            }
        }
        const QByteArray said = fixture::asaccount(pupil, pupil, [&] {
            return QByteArray(ownlist(rankplace(programdir, folder)) ? "own" : "class");
        });
        QCOMPARE(said, QByteArray(own ? "own" : "class"));
    }

    // Neither the program's folder nor the pupil's data folder can be
    // written: the list shown is the first of the two that the pupil can
    // read, never one the pupil cannot.
    void aListBesideTheProgramThatThePupilCannotReadIsPassedOver_data()
    {
        QTest::addColumn<int>("besidemode");
        QTest::addColumn<bool>("peruser");
        QTest::newRow("beside unreadable: the per-user copy") << 0600 << true;
        QTest::newRow("beside readable: beside") << 0644 << false;
    }
    void aListBesideTheProgramThatThePupilCannotReadIsPassedOver()
    {
        QFETCH(int, besidemode);
        QFETCH(bool, peruser);
        QTemporaryDir here(top.filePath(u"case-XXXXXX"_s));
        QVERIFY(::chmod(native(here.path()).constData(), 0755) == 0);
        const QString programdir = here.filePath(u"bin"_s);
        makefolder(programdir, 0, 0, 0755);
        makefile(programdir + u"/tovak.rnk"_s, list900(), 0, 0, mode_t(besidemode));
        const QString data = here.filePath(u"data"_s);
        qputenv("XDG_DATA_HOME", native(data));
        const QString copy = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/tovak.rnk"_s;
        QVERIFY(copy.startsWith(data + u'/'));
        for (QString f = QFileInfo(copy).path(); f.size() >= data.size(); f = QFileInfo(f).path())
            makefolder(f, 0, 0, 0755);
        makefile(copy, list900(), 0, 0, 0644);
        const QByteArray said =
            fixture::asaccount(pupil, pupil, [&] { return rankingpath(rankplace(programdir)).toUtf8(); });
        qputenv("XDG_DATA_HOME", native(home + u"/.local/share"_s));
        QCOMPARE(QString::fromUtf8(said), peruser ? copy : programdir + u"/tovak.rnk"_s);
    }

    // A pupil's 初期化 through a link in a private folder to the class list:
    // refused as in the class folder, and the notice names the class folder,
    // where the list really is.
    void aResetThroughALinkToTheClassListIsRefusedNamingTheClassFolder()
    {
        QTemporaryDir here(top.filePath(u"case-XXXXXX"_s));
        QVERIFY(::chmod(native(here.path()).constData(), 0755) == 0);
        const QString priv = here.filePath(u"priv"_s);
        makefolder(priv, pupil, pupil, 0700);
        QVERIFY(QFile::link(classfolder + u"/tovak.rnk"_s, priv + u"/tovak.rnk"_s));
        QVERIFY(::lchown(native(priv + u"/tovak.rnk"_s).constData(), pupil, pupil) == 0);
        const QByteArray said = fixture::asaccount(pupil, pupil, [&] {
            fakerankwindow window;
            scriptednotices box;
            box.answers = {notice::okbutton};
            Module1 shared;
            syncwork work;
            ranking r(window, box, shared, work, rankstore::listfile(priv + u"/tovak.rnk"_s, true));
            r.loadranking();
            r.resetranking();
            QByteArray out;
            for (const notice &n : box.seen)
                out += (n.title + u": "_s + n.text).toUtf8() + '\n';
            return out;
        });
        const QString text = QString::fromUtf8(said);
        QVERIFY2(text.startsWith(u"消去できません: "_s), qPrintable(text));
        QVERIFY2(text.contains(u"\rフォルダー："_s + classfolder + u'\n'), qPrintable(text));
        QVERIFY2(!text.contains(priv), qPrintable(text));
        QCOMPARE(text.count(u'\n'), 1); // no question was asked
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"somiruta"_s);
    QCoreApplication::setOrganizationDomain(u"tovak.org"_s);
    testrankplace test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_rankplace.moc"
