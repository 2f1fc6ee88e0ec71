#pragma once

// Where the controls of the three windows stand and how they look. Places and
// sizes are in twips (1/1440 inch; 15 twips make one device-independent pixel),
// colours are 0xRRGGBB, font sizes are points of the Japanese Gothic face.
// A font size of 0 means the control writes in the font of its window.

namespace layout {

constexpr int px(int twips) { return (twips + 7) / 15; } // to the nearest pixel

constexpr int nocolour = -1; // the style's own colour
enum align { leftalign, centre, right };

struct control {
    const char *name; // object name: the control's name, "kotae(0)" for element 0 of kotae
    const char16_t *text;
    int left, top, width, height;
    double points = 0;
    bool bold = false;
    int back = nocolour;
    int fore = nocolour;
    align alignment = leftalign;
    bool autosize = false; // the label takes the size of its text
};

struct line {
    const char *name;
    int x1, y1, x2, y2; // twips
    int colour;
    int width; // pixels
};

struct window {
    const char *name;
    const char16_t *caption;
    int width, height; // client area, twips
    int back;
    double points; // font of the window; 0 for the platform's default font
};

// The main window.
namespace form1 {
constexpr window Form1{"Form1", u"１年ソミルタ1（Pelno)", 8700, 6015, 0x008000, 13.5};

constexpr int blue = 0x0000FF, white = 0xFFFFFF;
constexpr control mondai[10] = { // the x row, then the y row under it
    {"mondai(0)", u"", 3120, 360, 1095, 735, 27.75, true, blue, white, centre},
    {"mondai(1)", u"", 4200, 360, 1095, 735, 27.75, true, blue, white, centre},
    {"mondai(2)", u"", 5280, 360, 1095, 735, 27.75, true, blue, white, centre},
    {"mondai(3)", u"", 6360, 360, 1095, 735, 27.75, true, blue, white, centre},
    {"mondai(4)", u"", 7440, 360, 1095, 735, 27.75, true, blue, white, centre},
    {"mondai(5)", u"", 3120, 1320, 1095, 735, 27.75, true, blue, white, centre},
    {"mondai(6)", u"", 4200, 1320, 1095, 735, 27.75, true, blue, white, centre},
    {"mondai(7)", u"", 5280, 1320, 1095, 735, 27.75, true, blue, white, centre},
    {"mondai(8)", u"", 6360, 1320, 1095, 735, 27.75, true, blue, white, centre},
    {"mondai(9)", u"", 7440, 1320, 1095, 735, 27.75, true, blue, white, centre},
};
constexpr control Label1{"Label1", u"ｘ", 2280, 120, 855, 975, 48, true, blue, white, centre};
constexpr control Label2{"Label2", u"ｙ", 2280, 1080, 855, 975, 48, true, blue, white, centre};
constexpr control Label3{"Label3", u"", 3120, 120, 5415, 255, 0, false, blue};
constexpr control Label4{"Label4", u"", 3120, 1080, 5415, 255, 0, false, blue};
constexpr line Line1{"Line1", 2280, 1200, 8520, 1200, white, 5};
constexpr line Line2{"Line2", 3120, 120, 3120, 2040, white, 5};
constexpr control monbang{"monbang", u"番  号", 960, 120, 1215, 435, 21.75, true, 0xFF0000, 0x0000FF, leftalign, true};
constexpr control bango[5] = {
    {"bango(0)", u"1", 120, 120, 255, 375, 20.25, true, 0x000080, white},
    {"bango(1)", u"2", 120, 480, 255, 375, 20.25, true, 0x000080, white},
    {"bango(2)", u"3", 120, 840, 255, 375, 20.25, true, 0x000080, white},
    {"bango(3)", u"4", 120, 1200, 255, 375, 20.25, true, 0x000080, white},
    {"bango(4)", u"5", 120, 1560, 255, 375, 20.25, true, 0x000080, white},
};
constexpr control sikiyo[5] = {
    {"sikiyo(0)", u"", 480, 120, 375, 375, 15.75, true, 0xFFFF00},
    {"sikiyo(1)", u"", 480, 480, 375, 375, 15.75, true, 0xFFFF00},
    {"sikiyo(2)", u"", 480, 840, 375, 375, 15.75, true, 0xFFFF00},
    {"sikiyo(3)", u"", 480, 1200, 375, 375, 15.75, true, 0xFFFF00},
    {"sikiyo(4)", u"", 480, 1560, 375, 375, 15.75, true, 0xFFFF00},
};
constexpr control tokuten{"tokuten", u"点", 120, 2160, 2655, 2415, 120, true, 0x004000, 0x00FF00};
constexpr control tokutenyo{"tokutenyo", u"得点", 120, 4680, 2655, 1215, 48};
// The frame's font and colours are those of its caption.
constexpr control Frame1{"Frame1(0)", u"ｘとｙの関係は？", 2880, 2160, 5655, 2415, 20.25, true, 0xFF8000, 0x0000C0};
constexpr control kotae[5] = { // places inside the frame
    {"kotae(0)", u"ｙはｘに比例", 360, 600, 2415, 495},
    {"kotae(1)", u"ｙはｘに反比例", 3000, 600, 2415, 495},
    {"kotae(2)", u"ｙはｘの一次関数", 360, 1200, 2415, 495},
    {"kotae(3)", u"ｙはｘの２乗に比例", 3000, 1200, 2415, 495},
    {"kotae(4)", u"上の２には，あてはまらない関係", 1200, 1800, 4215, 495},
};
constexpr control Command1{"Command1", u"スタート", 2880, 4680, 2055, 855, 21.75, true};
constexpr control Command3{"Command3", u"ｘの値の表示・変更", 5160, 4680, 2175, 495, 12};
constexpr control helpyo{"helpyo", u"説明", 7560, 4680, 975, 495};
constexpr control Command5{"Command5", u"終了", 7080, 5280, 1455, 615, 18, true};
} // namespace form1

// The help window.
namespace form2 {
// Not in the drawing: a row below it for the main window's keys, which the
// window grows by (the drawing's 6645 twips, then Label7 and a margin).
constexpr window Form2{"Form2", u"１年ソミルタ1(Pelno)", 6090, 7365, 0x0000FF, 0};
constexpr control Label7{"Label7",
                         u"キーボード：１・２・３キーで答える。Ｒキーでもう一度，Ｔキーで表，Ｐキーで残りの点数を聞く。",
                         360, 6645, 5535, 615, 12, false, 0x0000FF, 0xFFFFFF};

constexpr control Label2{"Label2",
                         u"　 中学１年の「関数関係」を  対応表から見つけるゲーム感覚の学習ソフトです。",
                         360, 240, 5550, 1095, 18, true, 0x00FFFF, 0xFF0000};
constexpr control Label3{"Label3",
                         u"　 「スタート」ボタンをクリックすると，対応表が表示されます。  そこで，ｘとｙの関係を"
                         u"見つけ，下のあてはまる関数関係をクリックします。   正解かどうかは，上のリストに○×で"
                         u"表示されます。５問解いたら終わりです。",
                         360, 1560, 5535, 1455, 14.25, false, 0x00FF00, 0x000000};
constexpr control Label4{"Label4",
                         u"　 問題が表示されたら，１０→９→８・・・と点数が下がっていきます。速く正解すると得点は"
                         u"高いです。５問解いたあと，得点の一覧表が表示されます。Ｂｅｓｔ５に入ると，名前が登録"
                         u"できます。その後，「スタート」ボタンをクリックすると再開されます。",
                         360, 3240, 5535, 1815, 14.25, false, 0x00FF00, 0x000000};
constexpr control Label6{"Label6",
                         u"  ｘの値は，【－２～２】【１～５】【－５～－１】【ランダム】の場合があります。",
                         360, 5280, 5535, 615, 14.25, false, 0x00FF00};
constexpr control Command1{"Command1", u"戻る", 4680, 6000, 1095, 540, 12};
// Not in the drawing: the extra time in force, beside "戻る", shown only when
// a teacher has granted some.
constexpr control encho{"encho", u"", 360, 6000, 4200, 540, 12, false, 0x0000FF, 0xFFFFFF};
} // namespace form2

// The ranking window. It has no font of its own: a control without a size
// here writes in the platform's default font.
namespace form3 {
constexpr int back = 0x80FF80;
constexpr window Form3{"Form3", u"ソミルタ(Pelno)", 4080, 6270, back, 0};

constexpr control Label1{"Label1", u"成績一覧", 120, 120, 1695, 405, 20.25, true, 0x008000, 0xFF0000, leftalign, true};
constexpr control Command2{"Command2", u"初期化", 3240, 120, 732, 372};
constexpr control Label4{"Label4", u"ｘの値", 600, 600, 720, 285, 14.25, false, back, 0x0000C0, leftalign, true};
constexpr control enz0{"enz0", u"法", 1560, 600, 1695, 255, 13.5, false, back, nocolour, centre};
// Element 0 of each row array; the other rows are made from it at load.
constexpr control jyun{"jyun(0)", u"１", 240, 1200, 372, 372, 15.75, true, back, nocolour, centre};
constexpr control namae{"namae(0)", u"名前", 960, 1200, 1935, 375, 13.5, false, back};
constexpr control jikan{"jikan(0)", u" 0", 3120, 1200, 615, 375, 15.75, true, back, nocolour, right};
constexpr line Line2{"Line2", 120, 3600, 3960, 3600, 0x000000, 1};
constexpr line Line1{"Line1", 120, 3720, 3960, 3720, 0x000000, 1};
constexpr control Label3{"Label3", u"あなたの記録", 120, 3840, 1920, 315, 15.75, true, 0x00FFFF, 0x0000FF, leftalign, true};
constexpr control jyun1{"jyun1(0)", u"1", 2400, 3840, 375, 375, 15.75, true, back, nocolour, centre};
constexpr control jikan1{"jikan1(0)", u" 0", 3120, 3840, 615, 375, 15.75, true, back, nocolour, right};
constexpr control Label2{"Label2", u"今回の記録", 240, 4440, 972, 252, 0, false, back, 0xFF0000};
constexpr control jikan9{"jikan9", u"0", 480, 4800, 855, 375, 15.75, true, back, nocolour, right};
constexpr line Line3{"Line3", 120, 5280, 3960, 5280, 0x000000, 1};
constexpr control Label6{"Label6", u"　１番です。名前を入力して下さい。", 120, 5400, 3852, 372, 12, false, back, 0x004040};
constexpr control Text1{"Text1", u"", 1320, 5760, 1815, 405, 13.5, false, 0x8080FF};
constexpr control Command1{"Command1", u"戻る", 3240, 5760, 732, 372, 10.5, false, back};
// Not in the drawing: the extra time in force, on the name's line left of
// the name box, shown only when a teacher has granted some.
constexpr control encho{"encho", u"", 120, 5775, 1170, 390, 12, false, back}; // below the prompt's last pixel

constexpr int rowstep = 30; // pixels between the rows made at load
} // namespace form3

} // namespace layout
