#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The help window: four fixed texts, the main window's keys and "戻る", which brings the main window
// forward and hides this one. It is made on its first showing and kept.
class Form2 final : public QWidget {
    Q_OBJECT
public:
    // timefactor: the extra time in force, shown when it is not 1.
    explicit Form2(QWidget *mainwindow, double timefactor = 1);

private:
    void back();

    QWidget *mainwindow;
    struct {
        QLabel *Label2, *Label3, *Label4, *Label6, *Label7;
        QPushButton *Command1;
    } ui;
};
