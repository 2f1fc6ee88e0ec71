#include "announcer.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

using namespace Qt::Literals::StringLiterals;

announcer::announcer(QObject *parent) : QObject(new statusline(parent))
{
    clock = [steady = std::make_shared<QElapsedTimer>()] {
        if (!steady->isValid())
            steady->start();
        return steady->elapsed();
    };
    send = [](QAccessibleEvent *e) { QAccessible::updateAccessibility(e); };
    this->parent()->setObjectName(u"statusline"_s);
    setObjectName(u"announcer"_s);
    (new announcementline(this))->setObjectName(u"announcementline"_s);
}

void announcer::saylater(std::function<QString()> part)
{
    if (waiting.isEmpty())
        QTimer::singleShot(0, this, &announcer::flush);
    waiting << std::move(part);
}

void announcer::say(const QString &message)
{
    saylater([message] { return message; });
}

void announcer::sayifquiet(const QString &message)
{
    if (waiting.isEmpty() && !last.isEmpty() && clock() - lastat < lastms)
        return;
    say(message);
}

// espeak-ng's Japanese voice at its usual rate speaks about seven kana,
// digits or spaces a second, after a start of a few tenths ("だい1もん
// エックス マイナス2 …", 44 characters, takes 6.4 s; "のこり 5てん" 1.2 s);
// the estimate is kept a little longer than that.
int announcer::speakingms(const QString &message)
{
    return 300 + int(message.size()) * 150;
}

void announcer::flush()
{
    QStringList parts;
    for (const auto &part : std::as_const(waiting))
        if (QString p = part(); !p.isEmpty())
            parts << p;
    waiting.clear();
    if (parts.isEmpty())
        return;
    last = parts.join(u' ');
    lastat = clock();
    lastms = speakingms(last);
    // The line's name first, so that a reader told of the showing reads the new one.
    if (auto *line = findChild<announcementline *>()) {
        QAccessibleEvent named(line, QAccessible::NameChanged);
        send(&named);
    }
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    send(&shown);
}

namespace {

// The message as it is read: a reader ends a message that ends in a letter
// or digit with a full stop, which it then reads out ("ピリオド"); a closing
// ideographic space, which it does not read, keeps it off.
QString readout(const announcer *a)
{
    return a && !a->text().isEmpty() ? a->text() + u'　' : QString();
}

// The announcements: a notification that shows itself with each message,
// which it holds in its one line. Named itself, it would have a reader pass
// over a line of the same name, and leave the braille display empty.
class notification final : public QAccessibleInterface {
public:
    explicit notification(announcer *o) : source(o) {}
    bool isValid() const override { return source; }
    QObject *object() const override { return source; }
    QWindow *window() const override
    {
        auto *w = qobject_cast<QWidget *>(source && source->parent() ? source->parent()->parent() : nullptr);
        return w ? w->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(source ? source->parent() : nullptr);
    }
    int childCount() const override { return line() ? 1 : 0; }
    QAccessibleInterface *child(int i) const override
    {
        return i == 0 && line() ? QAccessible::queryAccessibleInterface(line()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *c) const override { return c && c->object() == line() ? 0 : -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

private:
    announcementline *line() const { return source ? source->findChild<announcementline *>() : nullptr; }
    QPointer<announcer> source;
};

// The notification's line: the message as text.
class lineiface final : public QAccessibleInterface {
public:
    explicit lineiface(announcementline *o) : line(o) {}
    bool isValid() const override { return line && voice(); }
    QObject *object() const override { return line; }
    QWindow *window() const override
    {
        QAccessibleInterface *p = parent();
        return p ? p->window() : nullptr;
    }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(voice()); }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? readout(voice()) : QString(); }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

private:
    announcer *voice() const { return line ? qobject_cast<announcer *>(line->parent()) : nullptr; }
    QPointer<announcementline> line;
};

// The status line: the notification's place in the window.
class statusiface final : public QAccessibleInterface {
public:
    explicit statusiface(statusline *o) : line(o) {}
    bool isValid() const override { return line && client(); }
    QObject *object() const override { return line; }
    QWindow *window() const override { return client() ? client()->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(client()); }
    int childCount() const override { return voice() ? 1 : 0; }
    QAccessibleInterface *child(int i) const override
    {
        return i == 0 && voice() ? QAccessible::queryAccessibleInterface(voice()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        return c && voice() && c->object() == voice() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::StatusBar; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

private:
    QWidget *client() const { return line ? qobject_cast<QWidget *>(line->parent()) : nullptr; }
    announcer *voice() const { return line ? line->findChild<announcer *>() : nullptr; }
    QPointer<statusline> line;
};

} // namespace

QAccessibleInterface *announcer::accessible(QObject *o)
{
    if (auto *a = qobject_cast<announcer *>(o))
        return new notification(a);
    if (auto *l = qobject_cast<announcementline *>(o))
        return new lineiface(l);
    if (auto *s = qobject_cast<statusline *>(o))
        return new statusiface(s);
    return nullptr;
}
