/*
 * Turns messages into screen reader announcements. say() collects them, and flush(), run once by
 * the event loop, joins them into one text and raises a name change followed by a showing. The
 * interface handed out by accessible() keeps no text of its own but asks the announcer for it.
 */
#include "announcer.h"

#include <QAccessible>
#include <QPointer>
#include <QTimer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

announcer::announcer(QObject *parent) : QObject(parent)
{
    setObjectName(u"announcer"_s);
}

void announcer::say(const QString &message)
{
    // Only the first message of a turn starts the timer; flush() empties the list, so the next
    // message starts it again. Once the announcer is destroyed the call is dropped.
    if (waiting.isEmpty())
        QTimer::singleShot(0, this, &announcer::flush);
    waiting << message;
}

void announcer::flush()
{
    last = waiting.join(u'　');
    waiting.clear();
    // The name first, so that a reader told of the showing reads the new one.
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

namespace {

// The announcements: a notification that shows itself with each message.
class notification final : public QAccessibleInterface {
public:
    explicit notification(announcer *o) : source(o) {}
    bool isValid() const override { return source; }
    QObject *object() const override { return source; }
    QWindow *window() const override
    {
        auto *w = qobject_cast<QWidget *>(source ? source->parent() : nullptr);
        return w ? w->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(source ? source->parent() : nullptr);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && source ? source->text() : QString();
    }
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
    // Becomes null when the announcer is deleted, which the methods above check for.
    QPointer<announcer> source;
};

} // namespace

QAccessibleInterface *announcer::accessible(QObject *o)
{
    auto *a = qobject_cast<announcer *>(o);
    return a ? new notification(a) : nullptr;
}
