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
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The ranking window: the best five of the current range, the best three of
// this run and this game's score; asks for a name when the score reaches the
// best five. Made, it starts its load as file work and may be shown at once;
// when the list has been read, the score is placed, the rows are built and
// listed() is said. It unloads itself from its buttons: it hides, says so
// through unloaded() and is deleted.
//
// While the list is being read the rows stand empty and 初期化 waits; 戻る
// or the frame's close leave at once, placing nothing, and the read's end
// is then ignored. While a save or reset runs its file work, the buttons and
// the name box wait and the frame's close is refused; the tables unload the
// window when it is over, or at its deadline with the notice that the file
// server does not answer.
class Form3 final : public QWidget, public rankwindow {
    Q_OBJECT
public:
    // work: where the file work runs; it must outlive the window.
    Form3(Module1 &shared, notices &box, filework &work, const rankplace &place = rankplace());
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

    // The list has been read and the rows built.
    bool islisted() const { return listed_; }
    // The name this window's commit stored, as the list shows it; none when
    // it stored none.
    const std::optional<QString> &savedname() const { return tables.savedname(); }

signals:
    void unloaded();
    void listed();

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void load();
    void confirmcomposition();
    QLabel *row(QLabel *first, int i); // element i of first's array, 30 * i pixels below it

    // The tables' file work, through the window: once the window has
    // unloaded, the end of work it started is not reported to them (a read
    // that ends after 戻る must place nothing).
    class windowwork final : public filework {
    public:
        explicit windowwork(filework &real) : real(real) {}
        void run(std::function<void()> job, int deadlinems, std::function<void(bool)> done) override
        {
            real.run(std::move(job), deadlinems, [on = on, done = std::move(done)](bool intime) {
                if (*on)
                    done(intime);
            });
        }
        void close() { *on = false; }

    private:
        filework &real;
        std::shared_ptr<bool> on = std::make_shared<bool>(true);
    };

    Module1 &shared;
    windowwork work;
    ranking tables;
    QString composing; // the name box's open input method composition
    bool gone = false;
    bool listed_ = false;
    int range = 0; // xrange when the load began
    struct {
        QLabel *Label1, *Label4, *enz0, *Label3, *Label2, *jikan9, *Label6;
        std::array<QLabel *, 5> jyun, namae, jikan;
        std::array<QLabel *, 3> jyun1, jikan1;
        QLineEdit *Text1;
        QPushButton *Command1, *Command2;
    } ui;
};
