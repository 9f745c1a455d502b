#pragma once

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;

// The camera selector of a panel's title: one button per camera ("button%1", id = camera
// index) and, with more than one camera, "all cameras" (id -1). The panel's own camera is
// the one shown, so its button is disabled.
class MultipleBtnGroup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAllCameras = -1;
    // Larger than the usual 80 x 40, for gloved fingers.
    static constexpr int kButtonWidth = 96;
    static constexpr int kButtonHeight = 64;

    explicit MultipleBtnGroup(QWidget *parent = nullptr);

    // Rebuilds the buttons for `count` cameras; `own` is the panel's camera.
    void setCameras(int count, int own);
    QButtonGroup *group() const { return m_group; }
    QAbstractButton *button(int id) const;
    int buttonCount() const;
    // The texts again (after a change of language).
    void retranslate();

signals:
    // A button was clicked: its id (a camera, or -1 for all cameras).
    void sigClicked(int id);

private:
    QButtonGroup *m_group;
    QHBoxLayout *m_row;
    int m_own = -1;
};
