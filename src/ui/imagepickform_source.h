#pragma once

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QGridLayout;
class QLabel;

// The upper panel of the image browser: three exclusive groups of buttons under their titles,
// picture source ("sourcegroup"), camera ("cameragroup") and detection ("detectgroup"). The
// buttons are built once from the camera count and the machine type. The chosen button of a
// group carries the dynamic property "choose" = true (the others false), which the style sheet
// draws highlighted. ImagePickForm listens to the groups and decides what a click means.
//
// Sized for gloved fingers at two metres: buttons at least kButtonMinHeight high, texts of
// kFontPx (kDenseFontPx when a text would not fit), a text still too wide is wrapped onto two
// lines.
class ImagePickForm_Source : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 420;
    static constexpr int kMargin = 8;
    static constexpr int kSpacing = 6;
    static constexpr int kButtonMinHeight = 56;
    static constexpr int kButtonPaddingX = 6;
    static constexpr int kButtonBorder = 2;
    static constexpr int kChosenBorder = 3;
    static constexpr int kFontPx = 20;
    static constexpr int kDenseFontPx = 18;
    static constexpr int kSourceColumns = 3;
    static constexpr int kCameraColumns = 3;
    static constexpr int kDetectColumns = 2;

    // machineType 1 (two-colour) and 2 (turntable) have four detections, any other two.
    ImagePickForm_Source(int cameraCount, int machineType, QWidget *parent = nullptr);

    QButtonGroup *sourceGroup() const { return m_source; }
    QButtonGroup *cameraGroup() const { return m_camera; }
    QButtonGroup *detectGroup() const { return m_detect; }

    // Marks button id of the group as the chosen one ("choose") and restyles the group.
    void setChosen(QButtonGroup *group, int id);
    // The detection title and buttons (hidden while the live picture is chosen).
    void setDetectionVisible(bool visible);
    bool detectionVisible() const;

    // The texts again in the current language (also on a language change).
    void retranslate();

    // The width a button's text may take in a row of `columns` buttons.
    static int textWidth(int columns);

protected:
    void changeEvent(QEvent *event) override;

private:
    QButtonGroup *makeGroup(const QString &name, QLabel *&title, QWidget *&box, QGridLayout *&grid);
    void addButton(QButtonGroup *group, QGridLayout *grid, int columns, int id, const QString &name);
    // Sets the text so that it fits: the full size, else the dense size, else two lines.
    void fitText(QAbstractButton *button, const QString &text, int columns);

    int m_cameraCount;
    bool m_fourDetections;
    QButtonGroup *m_source;
    QButtonGroup *m_camera;
    QButtonGroup *m_detect;
    QLabel *m_sourceTitle;
    QLabel *m_cameraTitle;
    QLabel *m_detectTitle;
    QWidget *m_detectBox;
};
