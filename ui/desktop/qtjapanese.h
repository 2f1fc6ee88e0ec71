#pragma once

#include <QString>
#include <QTranslator>
#include <mutex>
#include <span>

// Qt's own texts in Japanese (the message boxes' standard buttons, the line
// edits' context menu), as Qt's translation file has them, without mapping
// that file at the start: what the start asks for comes from a table built
// into the program, taken from the file, and the file is read at the first
// request the table does not know, answering every request from then on.
// Installed only where the file is there: without it Qt's texts stay in
// English, and a request the table does not know gets no answer.
//
// translate() may be called from any thread.
class qtjapanese final : public QTranslator {
public:
    // One request and the file's answer to it.
    struct text {
        const char *context;
        const char *source;
        const char *disambiguation; // "" for none
        int n;                      // -1: no count
        bool translated;            // the file translates it (else Qt keeps its English)
        const char16_t *words;      // the file's translation, as the file has it
    };

    // file: the translation the table was taken from.
    explicit qtjapanese(QString file = standardfile());

    // qtbase_ja.qm in Qt's translations folder.
    static QString standardfile();
    // What the table answers.
    static std::span<const text> table();
    // Whether the table answers this request itself.
    static bool known(const char *context, const char *source, const char *disambiguation, int n);

    QString translate(const char *context, const char *source, const char *disambiguation = nullptr,
                      int n = -1) const override;
    // Never empty, or Qt would ask it nothing.
    bool isEmpty() const override { return false; }

private:
    static const text *find(const char *context, const char *source, const char *disambiguation, int n);

    QString file;
    mutable std::once_flag once;
    mutable QTranslator qt; // the file, once read
};
