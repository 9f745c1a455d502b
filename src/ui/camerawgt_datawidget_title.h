#pragma once

#include <QWidget>

class CameraPanelSource;
class MultipleBtnGroup;
class QHBoxLayout;
class QLabel;
struct CameraPanelContext;

// The title bar of a camera panel, the base of its two pages: the camera label, the camera
// selector (shown when the camera is shown alone) and the status line of the cycle
// ("Camera 1 Mould Waiting 1.50" in the state's colour), refreshed every 100 ms.
class CameraWgt_DataWidget_Title : public QWidget {
    Q_OBJECT
public:
    // Taller than the usual 60 so the selector's buttons fit a gloved finger.
    static constexpr int kHeight = 76;

    CameraWgt_DataWidget_Title(int camera, CameraPanelContext *context, QWidget *parent = nullptr);

    int camera() const { return m_camera; }
    void setSource(CameraPanelSource *source) { m_source = source; }
    // The selector's buttons for `count` cameras.
    void setCameraCount(int count);

    QLabel *cameraLabel() const { return m_cameraLabel; }
    MultipleBtnGroup *selector() const { return m_selector; }
    QLabel *statusLabel() const { return m_status; }

public slots:
    // The status texts from the cycle's state (every 100 ms).
    virtual void updateStatus();
    virtual void setSingleCamera(bool single);
    // The page's own style sheet.
    virtual QString styleText() const;

protected:
    // Sets a label's text only when it changed (no relayout, no repaint otherwise).
    static void setTextIfChanged(QLabel *label, const QString &text);

    int m_camera;
    CameraPanelContext *m_context;
    CameraPanelSource *m_source = nullptr;
    QHBoxLayout *m_row;
    QLabel *m_cameraLabel;
    MultipleBtnGroup *m_selector;
    QLabel *m_status;
};
