/*
 * Builds the spoken phrases from plain values: said() turns a number into words, the table, cell
 * and extra time phrases build on it, and joined() puts the parts together. Notices take another
 * path, since their text arrives finished: noticetext() replaces range captions and then known
 * wording inside it, while noticetitle() looks up a title as a whole. The functions keep no state
 * between calls. Order matters inside noticewords, whose entries are applied one after another to
 * the same text.
 */
#include "spoken.h"

#include "numtext.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace reader {

QString joined(const QStringList &parts)
{
    // Empty parts are dropped before joining, since each would leave a second space in a row.
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(u' ');
}

QString said(std::optional<double> v)
{
    if (!v)
        return u"なし"_s;
    // Trimmed first so that the sign test sees the first real character. The text -1.5 becomes
    // マイナス1てん5.
    QString t = numtext(*v).trimmed();
    if (t.startsWith(u'-'))
        t = u"マイナス"_s + t.mid(1);
    return t.replace(u'.', u"てん"_s);
}

QString tablesaid(const std::array<qint16, 5> &x, const std::array<std::optional<double>, 5> &y, bool withx)
{
    QStringList parts;
    if (withx) {
        parts << u"エックス"_s;
        for (qint16 v : x)
            parts << said(double(v));
    }
    parts << u"ワイ"_s;
    // A missing y is said as なし, not left out, so the listener can still match the five places to
    // the x values.
    for (const auto &v : y)
        parts << said(v);
    return joined(parts);
}

QString tableannounced(const std::array<qint16, 5> &x, const std::array<std::optional<double>, 5> &y, bool withx)
{
    // Stays true only while each x is its neighbour plus one: -2, -1, 0, 1, 2 is said by its ends,
    // but 1, 2, 3, 4, 6 is read in full by tablesaid(). The sum is made in int, so it cannot wrap
    // at the top of qint16.
    bool steps = true;
    for (int i = 1; i < 5; ++i)
        steps = steps && x[i] == x[i - 1] + 1;
    if (!withx || !steps)
        return tablesaid(x, y, withx);
    return u"エックス %1から %2 "_s.arg(said(double(x[0])), said(double(x[4]))) + tablesaid(x, y, false);
}

QString questionsaid(int n)
{
    return u"だい%1もん"_s.arg(n);
}

QString pointssaid(int left)
{
    return u"のこり %1てん"_s.arg(left);
}

QString rangename(int range)
{
    static const char16_t *const names[] = {u"マイナス2から2", u"1から5", u"マイナス5から マイナス1", u"ランダム"};
    // A number outside 0 to 3 gives an empty string, and rangesaid() then says its opening words
    // alone.
    return range >= 0 && range < int(std::size(names)) ? QString::fromUtf16(names[range]) : QString();
}

QString rangesaid(int range)
{
    return u"エックスの はんい "_s + rangename(range);
}

QString resultsaid(const QString &mark, bool answered)
{
    // Tested before the mark, so an unanswered question is said as out of time whatever mark
    // holds. With an answer, anything but ○ counts as wrong.
    if (!answered)
        return u"じかんぎれ"_s;
    return mark == u"○" ? u"せいかい"_s : u"ふせいかい"_s;
}

QString answername(int i, int key)
{
    static const char16_t *const names[] = {u"ひれい", u"はんぴれい", u"いちじかんすう", u"2じょうに ひれい",
                                            u"どちらでもない"};
    const QString name = i >= 0 && i < int(std::size(names)) ? QString::fromUtf16(names[i]) : QString();
    // The key is not i + 1: when answers 2 and 3 are hidden, nameanswers() gives answer 4 the key
    // 3. An i out of range leaves the name empty.
    return key > 0 ? QString::number(key) + u' ' + name : name;
}

QString markname(int i, const QString &mark)
{
    // Any mark other than ○ or × keeps this state, including the empty one namemain() passes at
    // start-up.
    QString state = u"まだ"_s;
    if (mark == u"○")
        state = u"せいかい"_s;
    else if (mark == u"×")
        state = u"ふせいかい"_s;
    return u"%1もんめ "_s.arg(i + 1) + state;
}

QString scorename(int score)
{
    return u"とくてん %1"_s.arg(score);
}

QString cellname(int row, std::optional<double> v)
{
    return (row == 0 ? u"エックス "_s : u"ワイ "_s) + said(v);
}

QString keyssaid()
{
    return u"キー 1 ひれい 2 はんぴれい 3 どちらでもない"_s;
}

QString rankname(int rank, const QString &name, std::optional<int> score)
{
    // A blank name or an absent score becomes an empty part, which joined() drops: rank 2 with
    // neither is just 2い.
    return joined({u"%1い"_s.arg(rank), name.trimmed(), score ? u"%1てん"_s.arg(*score) : QString()});
}

QString promptsaid(int rank, int score)
{
    // arg() fills the lowest numbered place first, so score has to be passed before rank, the
    // reverse of the parameter order.
    return u"とくてん %1てん %2ばんです なまえを いれて エンターキーを おしてください"_s.arg(score).arg(rank);
}

QString notplacedsaid(int score)
{
    return u"とくてん %1てん ベスト5には はいりませんでした"_s.arg(score);
}

QString savedsaid(const QString &name)
{
    // Trimmed before the test, so a name of nothing but spaces, full-width ones included, is said
    // as no name.
    return name.trimmed().isEmpty() ? u"なまえなしで とうろく しました"_s
                                    : u"%1 で とうろく しました"_s.arg(name.trimmed());
}

namespace {

// The notices' words, kanji as the window shows them and kana as they are
// read; every sentence a notice can hold is here. What is left (a folder's
// path, a name, the system's own error text) is read as it stands.
const std::pair<const char16_t *, const char16_t *> noticewords[] = {
    {u"「スタート」ボタンをクリックすると，始まります。", u"スタート ボタンで はじまります"},
    {u"再スタートは，", u"さいスタートは"},
    {u"「スタート」ボタンをクリック!!", u"スタート ボタン"},
    {u"「スタート」ボタンをクリックしてください。", u"スタート ボタンを おしてください"},
    {u"ｘの値を ", u"エックスの あたいを "},
    {u" の範囲にします。", u" に します"},
    {u"成績一覧の名前と時間を消去しますか？", u"せいせき いちらんの なまえと てんすうを けしますか"},
    {u"成績一覧を保存できませんでした。", u"せいせき いちらんを ほぞん できませんでした"},
    {u"今回の名前と得点は記録されていません。", u"こんかいの なまえと とくてんは きろく されていません"},
    {u"成績一覧を消去できませんでした。", u"せいせき いちらんを けせませんでした"},
    {u"記録は元のままです。", u"きろくは もとの ままです"},
    {u"ほかの人の記録が先に保存されたため，今回の得点は５位までに入りませんでした。",
     u"ほかの ひとの きろくが さきに ほぞん されたため こんかいの とくてんは 5いまでに はいりませんでした"},
    {u"成績一覧を読み込めませんでした。", u"せいせき いちらんを よみこめませんでした"},
    {u"この成績一覧には保存できません。", u"この せいせき いちらんには ほぞん できません"},
    {u"今回の名前と得点は記録されません。", u"こんかいの なまえと とくてんは きろく されません"},
    {u"クラスで使う成績一覧を消去できるのは，先生（フォルダーの持ち主）だけです。",
     u"クラスで つかう せいせき いちらんを けせるのは せんせい だけです"},
    {u"成績一覧のあるファイルサーバーが応答しません。", u"せいせき いちらんの ある ファイルサーバーが こたえません"},
    {u"しばらくしてから，もう一度開いてください。", u"しばらく してから もういちど ひらいてください"},
    {u"今回の名前と得点は，サーバーが戻ったときに記録されるかもしれません。",
     u"こんかいの なまえと とくてんは サーバーが もどったときに きろく されるかもしれません"},
    {u"消去は，サーバーが戻ったときに行われるかもしれません。", u"けすのは サーバーが もどったときに おこなわれるかもしれません"},
    {u"保存が終わったかどうか，確かめられませんでした。", u"ほぞんが おわったか どうか たしかめられませんでした"},
    {u"今回の名前と得点は，記録されていないかもしれません。", u"こんかいの なまえと とくてんは きろく されていないかもしれません"},
    {u"このアカウントはクラスのグループ「", u"この アカウントは クラスの グループ "},
    {u"」に入りましたが，ログインしなおすまで保存できません。", u" に はいりましたが ログイン しなおすまで ほぞん できません"},
    {u"このアカウントは，クラスのグループ「", u"この アカウントは クラスの グループ "},
    {u"」に入っていません。", u" に はいっていません"},
    {u"先生にたのんで，このアカウントをグループに入れてもらい，いったんログアウトして，もう一度ログインしてください。",
     u"せんせいに たのんで この アカウントを グループに いれてもらい いったん ログアウトして もういちど ログイン してください"},
    {u"いったんログアウトして，もう一度ログインしてください。", u"いったん ログアウトして もういちど ログイン してください"},
    {u"この人の保存用のフォルダー ", u"この ひとの ほぞんようの フォルダー "},
    {u" がまだありません。先生に，もう一度 tovak --setup-class をしてもらってください",
     u" が まだ ありません せんせいに もういちど tovak --setup-class を してもらってください"},
    {u" は，この人のファイルでいっぱいです。ゲームが読むのは ", u" は この ひとの ファイルで いっぱいです ゲームが よむのは "},
    {u" 個までです。先生に，もう一度 tovak --setup-class をしてもらってください",
     u" こまでです せんせいに もういちど tovak --setup-class を してもらってください"},
    {u"ゲームでは作れない記録です", u"ゲームでは つくれない きろくです"},
    {u"ゲームで作られたのではないファイルが多すぎて，保存できません", u"ゲームで つくられたのでは ない ファイルが おおすぎて ほぞん できません"},
    {u"保存する名前に，ほかの人のファイルが置かれています", u"ほぞんする なまえに ほかの ひとの ファイルが おかれています"},
    {u"フォルダー：", u"フォルダー "},
    {u"理由：", u"りゆう "},
    {u"，持ち主：", u" もちぬし "},
    {u"書き込みが許可されていません", u"かきこみが ゆるされていません"},
    {u"読み込みが許可されていません", u"よみこみが ゆるされていません"},
    {u"ファイルが使用中で，開けません", u"ファイルが しようちゅうで ひらけません"},
    {u"ディスクがいっぱいです", u"ディスクが いっぱいです"},
    {u"ファイルの大きさの上限をこえます", u"ファイルの おおきさの じょうげんを こえます"},
    {u"読み取り専用です", u"よみとり せんようです"},
    {u"このフォルダーではロックが使えません", u"この フォルダーでは ロックが つかえません"},
    {u"成績一覧の名前で，ほかの人の作ったリンクが置かれています", u"せいせき いちらんの なまえで ほかの ひとの リンクが おかれています"},
    {u"成績一覧の名前で，ファイルでないものが置かれています", u"せいせき いちらんの なまえで ファイルで ないものが おかれています"},
    {u"フォルダーがありません", u"フォルダーが ありません"},
    {u"フォルダーではありません", u"フォルダーでは ありません"},
    {u"ディスクの読み書きに失敗しました", u"ディスクの よみかきに しっぱい しました"},
    {u"ファイルサーバーとつながりません", u"ファイルサーバーと つながりません"},
    {u"そのほかのエラーです", u"そのほかの エラーです "},
    {u"成績一覧のファイルがありません（ファイルサーバーとつながっていないか，まだ準備されていません）",
     u"せいせき いちらんの ファイルが ありません ファイルサーバーと つながっていないか まだ じゅんび されていません"},
    {u"（", u" "},
    {u"）", u" "},
    {u"\r", u" "},
};

// Compared with the whole title, unlike noticewords, so スタート cannot match inside 再スタート and the
// entries may stand in any order.
const std::pair<const char16_t *, const char16_t *> noticetitles[] = {
    {u"スタート", u"スタート"},
    {u"再スタート", u"さいスタート"},
    {u"ｘの値の変更", u"エックスの あたいの へんこう"},
    {u"確認", u"かくにん"},
    {u"保存できません", u"ほぞん できません"},
    {u"消去できません", u"けせません"},
    {u"成績一覧に入りませんでした", u"せいせき いちらんに はいりませんでした"},
    {u"読み込めません", u"よみこめません"},
    {u"ファイルサーバーが応答しません", u"ファイルサーバーが こたえません"},
    {u"保存を確かめられません", u"ほぞんを たしかめられません"},
};

} // namespace

QString noticetitle(const notice &n)
{
    for (const auto &[shown, words] : noticetitles)
        if (n.title == QStringView(shown))
            return QString::fromUtf16(words);
    // A title that is not listed is read as it stands.
    return n.title;
}

QString noticetext(const notice &n)
{
    // The position of a caption in the array is the range number given to rangename(), so the two
    // lists must keep the same order. "ｘの値を －２～２ の範囲にします。" first gets マイナス2から2 in its middle, then
    // the word list turns the rest into エックスの あたいを and に します.
    QString t = n.text;
    static const char16_t *const captions[] = {u"－２～２", u"１～５", u"－５～－１", u"ランダム"};
    for (int r = 0; r < 4; ++r)
        t.replace(QString::fromUtf16(captions[r]), rangename(r));
    // Each entry works on what the earlier ones left. A longer entry must stand before any entry
    // contained in it: the bare brackets come near the end because the sentence with 先生（フォルダーの持ち主）
    // would no longer match once they were replaced.
    for (const auto &[shown, words] : noticewords)
        t.replace(QString::fromUtf16(shown), QString::fromUtf16(words));
    t.replace(u'\r', u' ');
    // Folds the runs of spaces the replacements leave, and any line breaks, into single spaces.
    return t.simplified();
}

QStringList helpparts()
{
    // The ranges and keys are written out here, not taken from rangename() and keyssaid(), so a
    // change of wording there has to be made here too.
    return {
        u"ちゅうがく1ねんの かんすうかんけいを たいおうひょうから みつける ゲームかんかくの がくしゅう ソフトです"_s,
        u"スタート ボタンを クリックすると たいおうひょうが ひょうじされます そこで エックスと ワイの かんけいを みつけ したの あてはまる かんすうかんけいを クリックします せいかいか どうかは うえの リストに まる ばつで ひょうじされます 5もん といたら おわりです"_s,
        u"もんだいが ひょうじされたら 10 9 8 と てんすうが さがって いきます はやく せいかいすると とくてんは たかいです 5もん といた あと とくてんの いちらんひょうが ひょうじされます ベスト5に はいると なまえが とうろく できます そのあと スタート ボタンを クリックすると さいかい されます"_s,
        u"エックスの あたいは マイナス2から2 1から5 マイナス5から マイナス1 ランダムの ばあいが あります"_s,
        u"キーボードでは 1 ひれい 2 はんぴれい 3 どちらでもない キーで こたえます アールキーで もういちど ティーキーで ひょう ピーキーで のこりの てんすうを ききます"_s,
    };
}

QString helpsaid()
{
    return helpparts().join(u' ');
}

QString extratimesaid(double factor)
{
    // Only exactly 1 is silent; a factor of 1.01 is still announced.
    if (factor == 1)
        return {};
    // Seconds as the help window writes them, three digits at most.
    const auto seconds = [](double s) { return said(QString::number(s, 'g', 3).toDouble()); };
    return u"じかん %1ばい %2びょうごとに 1てん さがり %3びょうで じかんぎれです"_s.arg(
        said(factor), seconds(2 * factor), seconds(22 * factor));
}

bool sayable(const QString &t)
{
    // Kanji, full-width letters and digits, and the middle dot U+30FB fail, as do characters
    // beyond the basic plane, which arrive as surrogate halves. Everything below 0x80 passes,
    // punctuation included, and an empty text is sayable.
    for (QChar c : t) {
        const char16_t u = c.unicode();
        const bool kana = (u >= 0x3041 && u <= 0x3096) || (u >= 0x30A1 && u <= 0x30FA) || u == 0x30FC;
        if (!kana && u >= 0x80 && u != 0x3000)
            return false;
    }
    return true;
}

} // namespace reader
