#pragma once

#include <QWidget>

class QPushButton;
class QToolButton;

// Page 0 of the menu column: the logo (from "./logo/logo.png", read again each time the menu
// is shown; no action) and the big buttons, each with its picture above its name: system
// settings, area settings, production statistics, temperature chart, mould snapshot, product
// snapshot and help. Who acts on a button is the menu's business (MenuBtnWidget).
class Main_MenuBtnWidget : public QWidget {
    Q_OBJECT
public:
    explicit Main_MenuBtnWidget(QWidget *parent = nullptr);

    QPushButton *logoButton() const { return m_logo; }
    QToolButton *systemButton() const { return m_system; }
    QToolButton *areaButton() const { return m_area; }
    QToolButton *statisticsButton() const { return m_statistics; }
    QToolButton *temperatureButton() const { return m_temperature; }
    QToolButton *cavityButton() const { return m_cavity; }
    QToolButton *productButton() const { return m_product; }
    QToolButton *helpButton() const { return m_help; }

    // Reads the logo file again and scales it to the button (no picture when it is missing).
    void reloadLogo();

protected:
    void showEvent(QShowEvent *event) override;
    // On a short screen the icons shrink so that two lines of text stay readable.
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kMaxIcon = 40;      // a menu button's icon at most
    static constexpr int kHelpIcon = 32;     // the help button's, a smaller button
    static constexpr int kMinIcon = 16;      // below this the icon is left out
    static constexpr int kTextPadding = 10;  // the button's padding and the gap under the icon

    QToolButton *addButton(const char *objectName, const QString &text, const char *icon);

    QPushButton *m_logo;
    QToolButton *m_system;
    QToolButton *m_area;
    QToolButton *m_statistics;
    QToolButton *m_temperature;
    QToolButton *m_cavity;
    QToolButton *m_product;
    QToolButton *m_help;
};
