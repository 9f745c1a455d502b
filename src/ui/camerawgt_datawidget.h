#pragma once

#include "app/cyclestate.h"

#include <QWidget>

#include <functional>
#include <memory>

class CameraPanelSource;
class CameraReportForm;
class CameraWgt_DataWidget_Title;
class CameraWgt_DataWidget_Title_Normal;
class CameraWgt_DataWidget_Title_SetROI;
class CammerWidget;
class QBoxLayout;
class QPushButton;
class QStackedWidget;
struct CameraPanelContext;

// The panel of one camera: a title (monitoring page, or the NG view / editing page), the
// camera view and its result table, either side by side (image twice as wide as the table) or
// the table below the image. The hide button at the view's right edge shows and hides the
// table while monitoring.
class CameraWgt_DataWidget : public QWidget {
    Q_OBJECT
public:
    enum TitlePage { PageNormal = 0, PageSetRoi = 1 };
    // Wider and taller than a plain 40 x 80 arrow, for a gloved finger.
    static constexpr int kHideWidth = 56;
    static constexpr int kHideHeight = 96;

    CameraWgt_DataWidget(int camera, CameraPanelContext *context, QWidget *parent = nullptr);

    int camera() const { return m_camera; }
    // What the panel shows of its camera (null: a dark panel with an empty table).
    void setSource(CameraPanelSource *source);
    CameraPanelSource *source() const { return m_source; }
    // The selectors' buttons for `count` cameras; `isEnabled` tells whether another camera's
    // panel is enabled (a disabled one is refused with a message).
    void setCameraCount(int count, std::function<bool(int)> isEnabled);

    bool isCameraEnabled() const { return m_cameraEnabled; }
    void setCameraEnabled(bool enabled) { m_cameraEnabled = enabled; }
    bool sideBySide() const { return m_sideBySide; }
    // Rebuilds the inner layout: image and table in a row, or the table below the image.
    void setSideBySide(bool sideBySide);

    QStackedWidget *titles() const { return m_titles; }
    CameraWgt_DataWidget_Title_Normal *normalTitle() const { return m_normal; }
    CameraWgt_DataWidget_Title_SetROI *setRoiTitle() const { return m_setRoi; }
    CameraWgt_DataWidget_Title *currentTitle() const;
    CammerWidget *view() const { return m_view; }
    // The room the layout gives the picture; the view sits centred in it with the picture's
    // aspect ratio (the whole room before the first picture).
    QWidget *viewRoom() const { return m_viewRoom; }
    CameraReportForm *table() const { return m_table; }
    QPushButton *hideButton() const { return m_hide; }

    // The current title page shows the camera alone (selector) or among all (camera label).
    void setSingleCamera(bool single);
    // Title page and table for a screen mode: monitoring and result shown page 0 with the
    // table; NG view and editing page 1 without it.
    void applyScreenMode(ScreenMode mode);
    // The picture information on the editing page (switches to it).
    void setInfo(const QString &text);
    // The table's rows: the regions of `step` of the running set with the last run's results.
    // Unless forced, only when the camera published new results or the step changed.
    void refreshResults(int step, bool force = true);

signals:
    void sigChangeCameraLayout(int index);
    // A text for the shared message box (a disabled camera was chosen).
    void sigMessage(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectorClicked(int id);
    void stateChanged();
    void placeHideButton();
    // The view centred in its room with the shape of its picture.
    void fitView();

    int m_camera;
    CameraPanelContext *m_context;
    CameraPanelSource *m_source = nullptr;
    std::function<bool(int)> m_isEnabled;
    bool m_cameraEnabled = true;
    bool m_sideBySide = false;
    QStackedWidget *m_titles;
    CameraWgt_DataWidget_Title_Normal *m_normal;
    CameraWgt_DataWidget_Title_SetROI *m_setRoi;
    QWidget *m_content;
    QBoxLayout *m_contentLayout = nullptr;
    QWidget *m_viewRoom;
    CammerWidget *m_view;
    QSize m_fittedPicture;  // the picture size the view was last fitted to
    CameraReportForm *m_table;
    QPushButton *m_hide;
    // What the table shows: the results it was made from (held: a copy let go could be
    // followed by a new one at the same address), and the step.
    std::shared_ptr<const void> m_tableResults;
    int m_tableStep = -1;
};
