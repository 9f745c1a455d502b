#pragma once

#include "overlaybox.h"

class QPushButton;

// The shared warning box of a window: one text at a time, shown without blocking anything and
// hidden again by the program or by its button. A new text replaces the shown one.
class MessageBox : public OverlayBox {
    Q_OBJECT
public:
    explicit MessageBox(QWidget *host);

    void showMessage(const QString &text);
    void hideMessage();
    bool shown() const { return isVisible(); }

    QPushButton *okButton() const { return m_ok; }

private:
    QPushButton *m_ok;
};
