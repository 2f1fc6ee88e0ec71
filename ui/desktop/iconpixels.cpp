// iconpixels: the window icon's pixels as a header, at build time.
//
//   iconpixels in.png out.h
//
// Writes the image exactly as Qt's PNG reader gives it (its size, format and
// rows), so that the program hands the window system the same icon without
// decoding a PNG at each start.
#include <QFile>
#include <QImageReader>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: iconpixels in.png out.h\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull() || image.depth() != 32) {
        std::fprintf(stderr, "iconpixels: %s: %s\n", argv[1],
                     image.isNull() ? qPrintable(reader.errorString()) : "not a 32-bit image");
        return 1;
    }
    QByteArray out = "// Made by iconpixels from " + QByteArray(argv[1]) + "\n#pragma once\n\n#include <QImage>\n\n";
    out += "constexpr int appiconwidth = " + QByteArray::number(image.width()) + ", appiconheight = " +
           QByteArray::number(image.height()) + ";\n";
    out += "constexpr QImage::Format appiconformat = QImage::Format(" + QByteArray::number(int(image.format())) +
           ");\n";
    out += "alignas(4) constexpr unsigned char appiconpixels[] = {";
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < image.width() * 4; ++x)
            out += (x % 16 == 0 ? "\n    " : " ") + QByteArray::number(row[x]) + ',';
    }
    out += "\n};\n";
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        std::fprintf(stderr, "iconpixels: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
