#include "rankfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

namespace rankfile {

namespace {

const char codepage[] = "CP932";

void appendrecord(QByteArray &out, const QByteArray &name, i16 score)
{
    const QByteArray field = name.left(namesize);
    out += field;
    out.append(namesize - field.size(), ' ');
    char le[2];
    qToLittleEndian<qint16>(score, le);
    out.append(le, 2);
}

// The bytes of the file at path from offset on, to be carried over into its
// replacement. A missing file has none; a file that exists but cannot be
// read fails the write rather than lose what it holds.
bool keptbytes(const QString &path, qint64 offset, QByteArray &out)
{
    out.clear();
    QFile old(path);
    if (!old.exists())
        return true;
    if (!old.open(QIODevice::ReadOnly))
        return false;
    if (old.size() <= offset)
        return true;
    if (!old.seek(offset))
        return false;
    out = old.readAll();
    return old.error() == QFileDevice::NoError;
}

// Writes content to a new file beside path and renames it over path only once
// all of it is on disk. No direct-write fallback: in a directory where a new
// file cannot be made, the write fails instead of overwriting in place.
// The explicit flush matters: Qt 6.4's commit() ignores a failure to flush its
// buffer (QTBUG-75077) and would rename a cut-off file over the old one.
bool replace(const QString &path, const QByteArray &content)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(content) != content.size() || !out.flush()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace

record blank()
{
    return {QByteArray(namesize, '\0'), 0};
}

std::array<record, readslots> read(const QString &path)
{
    std::array<record, readslots> records;
    records.fill(blank());
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return records;
    const QByteArray bytes = in.read(qint64(readslots) * recordsize);
    for (int s = 0; s < readslots && (s + 1) * recordsize <= bytes.size(); ++s) {
        const char *r = bytes.constData() + s * recordsize;
        records[s] = {QByteArray(r, namesize), qFromLittleEndian<qint16>(r + namesize)};
    }
    return records;
}

bool save(const QString &path, const std::array<i16, savedslots> &scores,
          const std::array<QByteArray, savedslots> &names)
{
    QByteArray tail;
    if (!keptbytes(path, qint64(savedslots) * recordsize, tail))
        return false;
    QByteArray content;
    content.reserve(savedslots * recordsize + tail.size());
    for (int s = 0; s < savedslots; ++s)
        appendrecord(content, s < readslots ? names[s] : QByteArray(), s < readslots ? scores[s] : i16(0));
    content += tail;
    return replace(path, content);
}

bool reset(const QString &path)
{
    QByteArray tail;
    if (!keptbytes(path, qint64(resetslots) * recordsize, tail))
        return false;
    QByteArray content;
    content.reserve(resetslots * recordsize + tail.size());
    for (int s = 0; s < resetslots; ++s)
        appendrecord(content, QByteArray(), 0);
    content += tail;
    return replace(path, content);
}

QByteArray encodename(const QString &name)
{
    QByteArray field;
    // One character at a time, so that a character the code page lacks turns
    // into one "?" and the cut falls between characters. Every character adds
    // at least a byte, so a long text stops after about ten rounds.
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype n = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate() ? 2 : 1;
        QStringEncoder encoder(codepage);
        QByteArray bytes = encoder.encode(QStringView(name).mid(i, n));
        // Qt's converter flags the character and puts its own substitute in
        // the output; a lone surrogate gives no output at all.
        if (encoder.hasError() || bytes.isEmpty())
            bytes = QByteArrayLiteral("?");
        if (field.size() + bytes.size() > namesize)
            break;
        field += bytes;
        i += n;
    }
    field.append(namesize - field.size(), ' ');
    return field;
}

QString decodename(const QByteArray &field)
{
    const qsizetype end = field.indexOf('\0');
    // A lead byte alone at the end stays in the decoder waiting for its trail
    // byte and goes with it.
    QStringDecoder decoder(codepage);
    return decoder.decode(end < 0 ? field : field.left(end));
}

} // namespace rankfile

namespace {

// Whether a save to path can be made: the file, when it exists, is a readable
// and writable file, and a new file can be made beside it (QSaveFile writes
// there first). The trial file is discarded unwritten.
bool canstore(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !(info.isFile() && info.isReadable()))
        return false;
    QSaveFile trial(path);
    if (!trial.open(QIODevice::WriteOnly))
        return false;
    trial.cancelWriting();
    return true;
}

bool readable(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

} // namespace

QString rankingpath(const QString &programdir)
{
    const QString name = QStringLiteral("tovak.rnk");
    const QString beside = QDir(programdir).filePath(name);
    if (canstore(beside))
        return beside;

    QString peruser;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty() && QDir().mkpath(data)) {
        peruser = QDir(data).filePath(name);
        if (canstore(peruser))
            return peruser;
    }

    if (!readable(beside) && !peruser.isEmpty() && readable(peruser))
        return peruser;
    return beside;
}
