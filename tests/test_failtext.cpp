// A failure record in words: the reason in Japanese for the common errno
// values, whatever the locale, the system's English only in brackets after
// it; the file in the way and its owner; a named folder without its list.

#include "failtext.h"

#include <QTest>
#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

class testfailtext : public QObject {
    Q_OBJECT

private slots:
    void theCommonReasonsReadInJapaneseWithTheSystemsWordsInBrackets_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("japanese");
        QTest::addColumn<QString>("step");
        QTest::newRow("EROFS") << EROFS << u"読み取り専用です"_s << u"making"_s;
        QTest::newRow("ENOSPC") << ENOSPC << u"ディスクがいっぱいです"_s << u"making"_s;
        QTest::newRow("EACCES") << EACCES << u"書き込みが許可されていません"_s << u"making"_s;
        QTest::newRow("EPERM") << EPERM << u"書き込みが許可されていません"_s << u"making"_s;
        QTest::newRow("EIO") << EIO << u"ディスクの読み書きに失敗しました"_s << u"making"_s;
        QTest::newRow("ENOENT") << ENOENT << u"フォルダーがありません"_s << u"making"_s;
        QTest::newRow("ENOTDIR") << ENOTDIR << u"フォルダーではありません"_s << u"making"_s;
        QTest::newRow("ELOOP") << ELOOP << u"成績一覧の名前で，ほかの人の作ったリンクが置かれています"_s << u"making"_s;
        QTest::newRow("EEXIST") << EEXIST << u"保存する名前に，ほかの人のファイルが置かれています"_s << u"making"_s;
        QTest::newRow("EMLINK") << EMLINK << u"ゲームで作られたのではないファイルが多すぎて，保存できません"_s << u"making"_s;
        QTest::newRow("ECONNABORTED") << ECONNABORTED << u"ファイルサーバーとつながりません"_s << u"making"_s;
        QTest::newRow("EBUSY") << EBUSY << u"ファイルが使用中で，開けません"_s << u"making"_s;
        QTest::newRow("EAGAIN") << EAGAIN << u"ファイルが使用中で，開けません"_s << u"making"_s;
        QTest::newRow("EACCES, reading") << EACCES << u"読み込みが許可されていません"_s << u"reading an entry"_s;
        QTest::newRow("EIO, reading") << EIO << u"ディスクの読み書きに失敗しました"_s << u"reading the base"_s;
    }
    void theCommonReasonsReadInJapaneseWithTheSystemsWordsInBrackets()
    {
        QFETCH(int, error);
        QFETCH(QString, japanese);
        QFETCH(QString, step);
        const rankstore::failure why = failtext::failed(step, u"/srv/class/tovak.rnk"_s, error);
        QCOMPARE(failtext::reason(why), japanese);
        QCOMPARE(failtext::line(u"/srv/class/tovak.rnk を作れません"_s, why),
                 u"/srv/class/tovak.rnk を作れません："_s + japanese + u"（"_s + step + u" /srv/class/tovak.rnk: "_s
                     + QString::fromLocal8Bit(std::strerror(error)) + u"）"_s);
        QCOMPARE(failtext::folder(why, u"/srv/class/tovak.rnk"_s), u"/srv/class"_s);
    }

    // What stands in the way and whose it is; the list missing from a
    // folder the teacher named (a share not mounted) is told as such.
    void theFileInTheWayAndAMissingListAreNamed()
    {
        rankstore::failure blocked = failtext::failed(u"adding the entry"_s, u"/srv/class/tovak.rnk.d/x.e"_s, EEXIST,
                                                      u"/srv/class"_s);
        blocked.blocker = u"/srv/class/tovak.rnk.d/x.e"_s;
        blocked.owner = u"taro"_s;
        QVERIFY2(failtext::reason(blocked).endsWith(u"（/srv/class/tovak.rnk.d/x.e，持ち主：taro）"_s),
                 qPrintable(failtext::reason(blocked)));
        QCOMPARE(failtext::folder(blocked, u"/elsewhere/tovak.rnk"_s), u"/srv/class"_s);
        const rankstore::failure nolist = failtext::failed(u"finding the list"_s, u"/mnt/class/tovak.rnk"_s, ENOENT);
        QVERIFY2(failtext::reason(nolist).startsWith(u"成績一覧のファイルがありません"_s), qPrintable(failtext::reason(nolist)));
        // A pupil added to the class's group after the set-up ran.
        rankstore::failure noown = failtext::failed(u"finding this account's folder"_s,
                                                    u"/srv/class/tovak.rnk.d/accounts/1003"_s, ENOENT, u"/srv/class"_s);
        noown.blocker = u"/srv/class/tovak.rnk.d/accounts/1003"_s;
        noown.owner = u"root"_s;
        QCOMPARE(failtext::reason(noown), u"この人の保存用のフォルダー /srv/class/tovak.rnk.d/accounts/1003 がまだありません。"
                                          u"先生に，もう一度 tovak --setup-class をしてもらってください"_s);
        // A pupil whose own files fill the folder of his saves: his files,
        // not a silent server or files of nobody's.
        rankstore::failure full = failtext::failed(u"reading this account's entries"_s,
                                                   u"/srv/class/tovak.rnk.d/accounts/1003"_s, EMLINK, u"/srv/class"_s);
        full.blocker = u"/srv/class/tovak.rnk.d/accounts/1003"_s;
        full.owner = u"taro"_s;
        QCOMPARE(failtext::reason(full), u"この人の保存用のフォルダー /srv/class/tovak.rnk.d/accounts/1003 は，この人のファイルで"
                                         u"いっぱいです。ゲームが読むのは 128 個までです。先生に，もう一度 tovak --setup-class を"
                                         u"してもらってください"_s);
    }
};

QTEST_APPLESS_MAIN(testfailtext)
#include "test_failtext.moc"
