#pragma once

// Finds a window's control by its object name, the design's name of it, and
// fails the test loudly when there is none rather than handing on a null.

#include <QObject>
#include <QString>
#include <stdexcept>

template <typename T>
T *child(const QObject *root, const QString &name)
{
    T *c = root->findChild<T *>(name);
    if (!c)
        throw std::runtime_error(("no control " + name).toStdString());
    return c;
}
