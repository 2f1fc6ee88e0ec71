#include "appicon.h"

#include "appiconpixels.h"

#include <QPixmap>

QIcon appicon()
{
    // The pixels were read from the PNG when the program was built: a PNG
    // decoded here would cost the start its inflating and filtering, and
    // the reader's code paged in, for the same image.
    const QImage image(appiconpixels, appiconwidth, appiconheight, appiconwidth * 4, appiconformat);
    return QIcon(QPixmap::fromImage(image));
}
