#pragma once

#include "filework.h"
#include "module1.h"
#include "notice.h"
#include "ranking.h"
#include "rankplace.h"
#include "rankwindow.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

// The ranking window: the best five of the current range, the best three of
// this run and this game's score; asks for a name when the score reaches the
// best five. It loads (reads the file, places lastscore, builds the rows) when
// it is made, and unloads itself from its buttons: it hides, says so through
// unloaded() and is deleted.
class Form3 final : public QWidget, public rankwindow {
    Q_OBJECT
public:
    Form3(Module1 &shared, notices &box, const rankplace &place = rankplace());
    ~Form3() override;

    // rankwindow
    void setjikan9(const QString &t) override;
    void showprompt(bool on) override;
    QString text1() const override;
    void unload() override;
    void loaded() override;
    void busy(bool on) override;

    // "戻る" and Enter: the name box's text (with any composition still open)
    // is stored when a name is pending, then the window unloads.
    void back();

signals:
    void unloaded();

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void load();
    void confirmcomposition();
    QLabel *row(QLabel *first, int i); // element i of first's array, 30 * i pixels below it

    // Runs the file work at once on this thread until the window gets a
    // worker of its own.
    class inlinework final : public filework {
    public:
        void run(std::function<void()> job, int, std::function<void(bool)> done) override
        {
            job();
            done(true);
        }
    };

    Module1 &shared;
    inlinework work;
    ranking tables;
    QString composing; // the name box's open input method composition
    bool gone = false;
    struct {
        QLabel *Label1, *Label4, *enz0, *Label3, *Label2, *jikan9, *Label6;
        std::array<QLabel *, 5> jyun, namae, jikan;
        std::array<QLabel *, 3> jyun1, jikan1;
        QLineEdit *Text1;
        QPushButton *Command1, *Command2;
    } ui;
};
