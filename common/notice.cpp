#include "notice.h"

namespace {
const QChar cr(u'\r');

notice exclaim(const QString &text, const QString &title)
{
    return {text, title, notice::exclamation, notice::ok, notice::okbutton};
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
    return {QStringLiteral(u"成績一覧の名前と時間を消去しますか？"), QStringLiteral(u"確認"),
            notice::question, notice::okcancel, notice::cancelbutton};
}

notice cannotsave()
{
    return exclaim(QStringLiteral(u"成績一覧を保存できませんでした。") + cr
                       + QStringLiteral(u"今回の名前と得点は記録されていません。"),
                   QStringLiteral(u"保存できません"));
}

notice cannotreset()
{
    return exclaim(QStringLiteral(u"成績一覧を消去できませんでした。") + cr
                       + QStringLiteral(u"記録は元のままです。"),
                   QStringLiteral(u"消去できません"));
}

notice busysave()
{
    return exclaim(QStringLiteral(u"ほかの人が成績一覧を使っていたため，保存できませんでした。") + cr
                       + QStringLiteral(u"今回の名前と得点は記録されていません。"),
                   QStringLiteral(u"成績一覧が使用中です"));
}

notice busyreset()
{
    return exclaim(QStringLiteral(u"ほかの人が成績一覧を使っていたため，消去できませんでした。") + cr
                       + QStringLiteral(u"記録は元のままです。"),
                   QStringLiteral(u"成績一覧が使用中です"));
}

} // namespace notes
