#include "appicon.h"

#include <QImageReader>
#include <QPixmap>

QIcon appicon()
{
    // Read by Qt's own PNG reader, named as such: a reader left to find the
    // format itself loads every image format plugin (JPEG, GIF, ICO...) to
    // ask each one, which costs the start more than the decoding does.
    QImageReader reader(QStringLiteral(":/icons/org.tovak.somiruta.png"), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}
