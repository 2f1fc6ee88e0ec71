// Writes the manual page tovak(1) to the file named first, from the help's
// own words (commandline.h), so that the two cannot tell different things.
//   tovakman FILE VERSION

#include "commandline.h"

#include <QFile>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    QFile out(QFile::decodeName(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    const QByteArray page = manpage(QString::fromUtf8(argv[2])).toUtf8();
    return out.write(page) == page.size() && out.flush() ? 0 : 1;
}
