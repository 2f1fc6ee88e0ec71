#pragma once

// Test doubles shared by the tests: a scripted random source, a notice seam
// that records what the player would have seen, and a recording game window.

#include "gamewindow.h"
#include "notice.h"
#include "randomsource.h"

#include <QList>
#include <algorithm>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <stdexcept>

// Hands out the given draws in order and fails loudly when they run out, so
// a test that scripts too few draws cannot pass by accident.
class scriptedrandom final : public randomsource {
public:
    scriptedrandom() = default;
    explicit scriptedrandom(QList<float> script) : script(std::move(script)) {}

    void randomize() override { ++seeded; }
    float draw() override
    {
        if (script.isEmpty())
            throw std::logic_error("scriptedrandom: no draws left");
        ++drawn;
        return script.takeFirst();
    }
    void add(const QList<float> &more) { script += more; }
    qsizetype left() const { return script.size(); }

    QList<float> script;
    int seeded = 0;
    int drawn = 0;
};

// Records every notice and answers from a script (OK when the script is
// empty), or, when through is set, shows it there and passes on its answer.
class recordingnotices final : public notices {
public:
    notice::answer show(const notice &n) override
    {
        seen.append(n);
        if (onshow)
            onshow(n);
        if (through)
            return through->show(n);
        return answers.isEmpty() ? notice::okbutton : answers.takeFirst();
    }
    QStringList titles() const
    {
        QStringList t;
        for (const auto &n : seen)
            t << n.title;
        return t;
    }

    QList<notice> seen;
    QList<notice::answer> answers;
    std::function<void(const notice &)> onshow;
    notices *through = nullptr;
};

// Keeps the state a real main window would show, plus a log of the calls
// whose order matters (timer, beep, ranking window).
class fakewindow final : public gamewindow {
public:
    void settokuten(const QString &t) override { tokutentext = t; }
    QString tokuten() const override { return tokutentext; }
    void settokutenyo(const QString &t) override { tokutenyotext = t; }
    QString tokutenyo() const override { return tokutenyotext; }
    void setsikiyo(int i, const QString &t) override { sikiyo.at(i) = t; }
    void setmonbang(const QString &t) override { monbang = t; }
    void setmondai(int i, const QString &t) override { mondai.at(i) = t; }
    void enablekotae(int i, bool on) override { enabled.at(i) = on; }
    void showkotae(int i, bool on) override { visible.at(i) = on; }
    void setinterval(int ms) override
    {
        interval = ms;
        log << QStringLiteral("interval %1").arg(ms);
    }
    void setrangecheck(int i, bool on) override { checked.at(i) = on; }
    void setrangebutton(const QString &t) override { rangebutton = t; }
    void beep() override { log << QStringLiteral("beep"); }
    void asked(i16 n, i16 range, const std::array<i16, 5> &x, const std::array<std::optional<double>, 5> &y) override
    {
        askedqnum = n;
        askedrange = range;
        askedx = x;
        askedy = y;
    }
    void counted(i16 p) override { points = p; }
    void scored(i16 s) override { score = s; }
    void showranking() override
    {
        log << QStringLiteral("ranking");
        if (onranking)
            onranking();
    }

    int checkcount() const { return int(std::count(checked.begin(), checked.end(), true)); }

    QString tokutentext = QStringLiteral(u"点");
    QString tokutenyotext = QStringLiteral(u"得点");
    QString monbang = QStringLiteral(u"番  号");
    QString rangebutton;
    std::array<QString, 5> sikiyo;
    std::array<QString, 10> mondai;
    std::array<bool, 5> enabled{true, true, true, true, true};
    std::array<bool, 5> visible{true, true, true, true, true};
    std::array<bool, 4> checked{};
    int interval = -1;
    i16 askedqnum = 0, askedrange = -1, points = -1, score = -1; // as asked(), counted() and scored() last gave them
    std::array<i16, 5> askedx{};
    std::array<std::optional<double>, 5> askedy{};
    QStringList log;
    std::function<void()> onranking;
};
