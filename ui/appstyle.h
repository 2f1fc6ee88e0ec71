#pragma once

#include <QProxyStyle>

// The application's style: the platform's own, except that the menu bar's
// extension arrow (shown only when the bar is too narrow for its menus,
// which the main window never is) is made the first time it is drawn. Every
// QMenuBar asks for it when it is built, and making it reads two image files
// through a reader that loads every image format plugin to learn their
// format: two milliseconds before the main window can open.
class appstyle final : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
