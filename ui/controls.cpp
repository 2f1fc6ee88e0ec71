#include "controls.h"

#include "fonts.h"
#include "look.h"

#include <QLineEdit>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>

using layout::px;

QString text(const layout::control &c)
{
    return QString::fromUtf16(c.text);
}

QRect place(const layout::control &c)
{
    return {px(c.left), px(c.top), px(c.width), px(c.height)};
}

static Qt::Alignment alignment(layout::align a)
{
    // A form's label writes from its top edge, whatever its height.
    switch (a) {
    case layout::centre:
        return Qt::AlignTop | Qt::AlignHCenter;
    case layout::right:
        return Qt::AlignTop | Qt::AlignRight;
    case layout::leftalign:
        break;
    }
    return Qt::AlignTop | Qt::AlignLeft;
}

void dress(QWidget *w, const layout::control &c)
{
    w->setObjectName(QLatin1String(c.name));
    w->setGeometry(place(c));
    if (c.points > 0)
        w->setFont(gothic(c.points, c.bold));
    if (c.back == layout::nocolour && c.fore == layout::nocolour)
        return;
    QPalette p = w->palette();
    const bool button = qobject_cast<QPushButton *>(w) != nullptr;
    const bool edit = qobject_cast<QLineEdit *>(w) != nullptr;
    if (c.back != layout::nocolour) {
        const QColor back = QColor::fromRgb(QRgb(c.back));
        if (button) {
            // The style would pale a palette's button colour; a style sheet
            // shows it as given, raised by a bevel of four edges: light at the
            // top and left, dark at the right and bottom (an outset border of
            // the colour itself leaves the dark edges out), turned round as
            // it is pressed.
            const QString light = back.lighter(160).name(), dark = back.darker(250).name();
            w->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 2px solid;"
                                            " border-color: %2 %3 %3 %2; }"
                                            "QPushButton:pressed { border-color: %3 %2 %2 %3; }")
                                 .arg(back.name(), light, dark));
        } else if (edit) {
            p.setColor(QPalette::Base, back);
        } else {
            p.setColor(QPalette::Window, back);
            w->setAutoFillBackground(true);
        }
    }
    const QPalette::ColorRole role = button ? QPalette::ButtonText : edit ? QPalette::Text : QPalette::WindowText;
    // In the high-contrast look a text on a colour of the design's stands out
    // from that colour, also where the design left the text's colour to the style.
    if (c.fore != layout::nocolour || (look::highcontrast() && c.back != layout::nocolour)) {
        const QColor fore = c.fore != layout::nocolour ? QColor::fromRgb(QRgb(c.fore)) : p.color(role);
        const QColor back = c.back != layout::nocolour ? QColor::fromRgb(QRgb(c.back))
                                                       : p.color(button ? QPalette::Button : edit ? QPalette::Base
                                                                                                  : QPalette::Window);
        p.setColor(role, look::text(back, fore));
    }
    w->setPalette(p);
}

QLabel *makelabel(QWidget *parent, const layout::control &c)
{
    auto *l = new QLabel(parent);
    // Named before it has a text, which a screen reader may read at once
    // and read by its name.
    l->setObjectName(QLatin1String(c.name));
    l->setTextFormat(Qt::PlainText);
    l->setText(text(c));
    dress(l, c);
    l->setAlignment(alignment(c.alignment));
    if (c.autosize)
        l->adjustSize();
    return l;
}

wraplabel *makewraplabel(QWidget *parent, const layout::control &c)
{
    auto *l = new wraplabel(parent);
    // Named before it has a text: the text's change makes the screen
    // reader's view of it, which is chosen by the name.
    l->setObjectName(QLatin1String(c.name));
    l->setTextFormat(Qt::PlainText);
    l->setText(text(c));
    l->setWordWrap(true);
    dress(l, c);
    l->setAlignment(alignment(c.alignment));
    return l;
}

void wraplabel::layout(QTextLayout &t) const
{
    QTextOption o(alignment());
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    t.setTextOption(o);
    const int em = QFontInfo(font()).pixelSize();
    int y = 0;
    t.beginLayout();
    for (QTextLine line = t.createLine(); line.isValid(); line = t.createLine()) {
        line.setLineWidth(contentsRect().width());
        line.setPosition(QPointF(0, y));
        y += em;
    }
    t.endLayout();
}

int wraplabel::textheight() const
{
    QTextLayout t(text(), font());
    layout(t);
    return t.lineCount() * QFontInfo(font()).pixelSize();
}

void wraplabel::paintEvent(QPaintEvent *)
{
    QTextLayout t(text(), font());
    layout(t);
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    t.draw(&p, contentsRect().topLeft());
}

void pushbutton::keyPressEvent(QKeyEvent *e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // A held key repeats: one press, one click, so that a pupil leaning on
    // Enter does not restart the game over and over.
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!e->isAutoRepeat())
            click();
        e->accept();
        return;
    }
    QPushButton::keyPressEvent(e);
}

QPushButton *makebutton(QWidget *parent, const layout::control &c)
{
    auto *b = new pushbutton(text(c), parent);
    dress(b, c);
    return b;
}

QLineEdit *makeedit(QWidget *parent, const layout::control &c)
{
    auto *e = new QLineEdit(text(c), parent);
    dress(e, c);
    return e;
}

void dresswindow(QWidget *client, const layout::window &w)
{
    client->setFixedSize(px(w.width), px(w.height));
    QPalette p = client->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(QRgb(w.back)));
    client->setPalette(p);
    client->setAutoFillBackground(true);
    if (w.points > 0)
        client->setFont(gothic(w.points));
    else // the platform's own, not the Gothic the program sets for its menus and notices
        client->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    QWidget *top = client->window();
    top->setObjectName(QLatin1String(w.name));
    top->setWindowTitle(QString::fromUtf16(w.caption));
}

lineshape::lineshape(QWidget *parent, const layout::line &l)
    : QWidget(parent), pen(QColor::fromRgb(QRgb(l.colour)), l.width, Qt::SolidLine, Qt::RoundCap)
{
    setObjectName(QLatin1String(l.name));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPoint a(px(l.x1), px(l.y1)), b(px(l.x2), px(l.y2));
    const int grow = l.width / 2 + 1; // room for the pen's half width and its round ends
    const QRect box = QRect(a, b).normalized().adjusted(-grow, -grow, grow, grow);
    setGeometry(box);
    along = QLine(a - box.topLeft(), b - box.topLeft());
}

void lineshape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(pen);
    p.drawLine(along);
}
