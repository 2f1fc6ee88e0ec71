/*
 * Builds the program's Japanese message boxes and reason texts as plain values; nothing here opens
 * a window or touches a disk. Each notice is a finished value, and all but the reset question go
 * through exclaim(), so they share one icon and a single OK button. Reasons are separate strings:
 * an errno becomes words in reason() or readreason(), may be widened by blockedby(), and then
 * enters a notice such as cannotsave(), where where() puts it after the folder.
 */
#include "notice.h"

#include <cerrno>
#include <cstring>

namespace {
const QChar cr(u'\r');

// The braces fill the struct by position: text, title, icon, buttons, default button. A field
// added or moved in notice has to be matched here and in resetquestion().
notice exclaim(const QString &text, const QString &title)
{
    return {text, title, notice::exclamation, notice::ok, notice::okbutton};
}

// What and where, after the notice's own text.
QString where(const QString &folder, const QString &reason)
{
    // Begins with its own line break, so callers append it straight after their last sentence;
    // another cr before it would leave an empty line.
    return cr + QStringLiteral(u"フォルダー：") + folder + cr + QStringLiteral(u"理由：") + reason;
}
} // namespace

namespace notes {

notice start()
{
    return exclaim(QStringLiteral(u"「スタート」ボタンをクリックすると，始まります。"),
                   QStringLiteral(u"スタート"));
}

notice restart()
{
    return exclaim(QStringLiteral(u"再スタートは，") + cr + QStringLiteral(u"「スタート」ボタンをクリック!!"),
                   QStringLiteral(u"再スタート"));
}

notice rangechange(const QString &rangename)
{
    return exclaim(QStringLiteral(u"ｘの値を ") + rangename + QStringLiteral(u" の範囲にします。") + cr
                       + QStringLiteral(u"「スタート」ボタンをクリックしてください。"),
                   QStringLiteral(u"ｘの値の変更"));
}

notice resetquestion()
{
    // Built without exclaim() because it asks instead of telling: two buttons, with Cancel as the
    // default, so that accepting the default does not choose the erasure.
    return {QStringLiteral(u"成績一覧の名前と時間を消去しますか？"), QStringLiteral(u"確認"),
            notice::question, notice::okcancel, notice::cancelbutton};
}

notice cannotsave(const QString &folder, const QString &reason)
{
    return exclaim(QStringLiteral(u"成績一覧を保存できませんでした。") + cr
                       + QStringLiteral(u"今回の名前と得点は記録されていません。") + where(folder, reason),
                   QStringLiteral(u"保存できません"));
}

notice cannotreset(const QString &folder, const QString &reason)
{
    return exclaim(QStringLiteral(u"成績一覧を消去できませんでした。") + cr + QStringLiteral(u"記録は元のままです。")
                       + where(folder, reason),
                   QStringLiteral(u"消去できません"));
}

notice pushedout()
{
    return exclaim(QStringLiteral(u"ほかの人の記録が先に保存されたため，今回の得点は５位までに入りませんでした。") + cr
                       + QStringLiteral(u"今回の名前と得点は記録されていません。"),
                   QStringLiteral(u"成績一覧に入りませんでした"));
}

// Takes the error as a parameter and does not read errno, so the caller has to keep the value
// before a later call changes it. Codes with the same meaning for a teacher share one text.
QString reason(int error)
{
    switch (error) {
    // This text speaks of writing. For a failed read, readreason() catches the same two codes
    // first.
    case EACCES:
    case EPERM:
        return QStringLiteral(u"書き込みが許可されていません");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral(u"ディスクがいっぱいです");
    case EFBIG:
        return QStringLiteral(u"ファイルの大きさの上限をこえます");
    case EROFS:
        return QStringLiteral(u"読み取り専用です");
    // On Linux ENOTSUP has the same number as EOPNOTSUPP, so adding a case for it would be a
    // duplicate label and not compile.
    case ENOLCK:
    case EOPNOTSUPP:
        return QStringLiteral(u"このフォルダーではロックが使えません");
    // From here several codes get a meaning narrower than the system's: ELOOP is told as another
    // person's link in the list's place, EMLINK as too many files not made by the game, EINVAL as
    // a record the game cannot make. A code passed in for some other cause would mislead the
    // reader.
    case ELOOP:
        return QStringLiteral(u"成績一覧の名前で，ほかの人の作ったリンクが置かれています");
    case EISDIR:
        return QStringLiteral(u"成績一覧の名前で，ファイルでないものが置かれています");
    case ENOENT:
        return QStringLiteral(u"フォルダーがありません");
    case ENOTDIR:
        return QStringLiteral(u"フォルダーではありません");
    case EEXIST:
        return QStringLiteral(u"保存する名前に，ほかの人のファイルが置かれています");
    case EMLINK:
        return QStringLiteral(u"ゲームで作られたのではないファイルが多すぎて，保存できません");
    case EINVAL:
        return QStringLiteral(u"ゲームでは作れない記録です");
    case EIO:
        return QStringLiteral(u"ディスクの読み書きに失敗しました");
    case EBUSY:
    case EAGAIN:
        return QStringLiteral(u"ファイルが使用中で，開けません");
    // Network failures of several kinds, from a stale file handle to a refused connection, end in
    // one text, since to the player they all mean that the server is out of reach.
    case ESTALE:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENOTCONN:
    case ECONNREFUSED:
    case ECONNABORTED:
    case ECONNRESET:
        return QStringLiteral(u"ファイルサーバーとつながりません");
    default:
        // strerror() gives bytes in the locale's encoding, hence fromLocal8Bit(), which also
        // copies them before another strerror() call can reuse the buffer. An error of 0 lands
        // here too.
        return QStringLiteral(u"そのほかのエラーです（") + QString::fromLocal8Bit(std::strerror(error))
               + QStringLiteral(u"）");
    }
}

QString readreason(int error)
{
    // Only the permission codes get words of their own. The others pass to reason(), so a change
    // of text there shows for reads as well.
    return error == EACCES || error == EPERM ? QStringLiteral(u"読み込みが許可されていません") : reason(error);
}

notice cannotread(const QString &folder, const QString &reason)
{
    return exclaim(QStringLiteral(u"成績一覧を読み込めませんでした。") + where(folder, reason),
                   QStringLiteral(u"読み込めません"));
}

notice cannotsavehere(const QString &folder, const QString &reason)
{
    // Speaks of the future, "will not be recorded"; cannotsave() says the same in the past tense,
    // of a save already tried.
    return exclaim(QStringLiteral(u"この成績一覧には保存できません。") + cr
                       + QStringLiteral(u"今回の名前と得点は記録されません。") + where(folder, reason),
                   QStringLiteral(u"保存できません"));
}

notice notingroup(const QString &folder, const QString &group, bool listed)
{
    // The remedies differ in who has to act: a listed account only logs in again, an unlisted one
    // first needs the teacher to add it. Both contain %1 once, for the group's name.
    const QString remedy =
        listed ? QStringLiteral(u"このアカウントはクラスのグループ「%1」に入りましたが，ログインしなおすまで保存できません。") + cr
                     + QStringLiteral(u"いったんログアウトして，もう一度ログインしてください。")
               : QStringLiteral(u"このアカウントは，クラスのグループ「%1」に入っていません。") + cr
                     + QStringLiteral(u"先生にたのんで，このアカウントをグループに入れてもらい，いったんログアウトして，"
                                      u"もう一度ログインしてください。");
    return exclaim(QStringLiteral(u"この成績一覧には保存できません。") + cr + QStringLiteral(u"今回の名前と得点は記録されません。")
                       + cr + remedy.arg(group) + cr + QStringLiteral(u"フォルダー：") + folder,
                   QStringLiteral(u"保存できません"));
}

notice resetrefused(const QString &folder)
{
    // Gives the folder but no reason line: the refusal comes from a rule about ownership, which
    // the first sentence already states, not from an error code.
    return exclaim(QStringLiteral(u"クラスで使う成績一覧を消去できるのは，先生（フォルダーの持ち主）だけです。") + cr
                       + QStringLiteral(u"記録は元のままです。") + cr + QStringLiteral(u"フォルダー：") + folder,
                   QStringLiteral(u"消去できません"));
}

notice noanswer(const QString &folder)
{
    return exclaim(QStringLiteral(u"成績一覧のあるファイルサーバーが応答しません。") + cr
                       + QStringLiteral(u"しばらくしてから，もう一度開いてください。") + cr
                       + QStringLiteral(u"フォルダー：") + folder,
                   QStringLiteral(u"ファイルサーバーが応答しません"));
}

notice noanswersave(const QString &folder)
{
    // Leaves the outcome open, unlike cannotsave(): a save still waiting at the server can finish
    // after the game has stopped waiting, so the text must not say that it failed.
    return exclaim(QStringLiteral(u"成績一覧のあるファイルサーバーが応答しません。") + cr
                       + QStringLiteral(u"今回の名前と得点は，サーバーが戻ったときに記録されるかもしれません。") + cr
                       + QStringLiteral(u"フォルダー：") + folder,
                   QStringLiteral(u"ファイルサーバーが応答しません"));
}

notice noanswerreset(const QString &folder)
{
    return exclaim(QStringLiteral(u"成績一覧のあるファイルサーバーが応答しません。") + cr
                       + QStringLiteral(u"消去は，サーバーが戻ったときに行われるかもしれません。") + cr
                       + QStringLiteral(u"フォルダー：") + folder,
                   QStringLiteral(u"ファイルサーバーが応答しません"));
}

notice unsuresave(const QString &folder)
{
    return exclaim(QStringLiteral(u"保存が終わったかどうか，確かめられませんでした。") + cr
                       + QStringLiteral(u"今回の名前と得点は，記録されていないかもしれません。") + cr
                       + QStringLiteral(u"フォルダー：") + folder,
                   QStringLiteral(u"保存を確かめられません"));
}

QString blockedby(const QString &reason, const QString &file, const QString &owner)
{
    // The result is again a reason, so it can go wherever a plain one does. It reads:
    // reason（file，持ち主：owner）.
    return reason + QStringLiteral(u"（") + file + QStringLiteral(u"，持ち主：") + owner + QStringLiteral(u"）");
}

QString noownfolder(const QString &folder)
{
    // Like the other reasons, this ends without a full stop, as it closes a notice or is followed
    // by a bracket from blockedby().
    return QStringLiteral(u"この人の保存用のフォルダー %1 がまだありません。先生に，もう一度 tovak --setup-class を"
                          u"してもらってください").arg(folder);
}

QString ownfolderfull(const QString &folder, int bound)
{
    // arg() fills the lowest-numbered marker left, so the order of the two calls matters: folder
    // goes to %1, then bound to %2.
    return QStringLiteral(u"この人の保存用のフォルダー %1 は，この人のファイルでいっぱいです。ゲームが読むのは %2 個までです。"
                          u"先生に，もう一度 tovak --setup-class をしてもらってください")
        .arg(folder)
        .arg(bound);
}

QString nolist()
{
    return QStringLiteral(u"成績一覧のファイルがありません（ファイルサーバーとつながっていないか，まだ準備されていません）");
}

} // namespace notes
