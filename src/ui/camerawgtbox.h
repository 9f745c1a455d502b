#pragma once

#include "app/cyclestate.h"
#include "cammerwidget.h"

#include <QMainWindow>
#include <QVector>

class CameraPanelSource;
class CameraWgt_DataWidget;
class CycleCommands;
class CycleStatusModel;
class FloatSlider;
class IOStatusWidget_2;
class MessageBox;
class QSplitter;
class WindowViews;

// The camera panels of the main window in a grid: a vertical splitter of row splitters (no
// handles to grab), the enabled panels filling rows in camera order (up to three in one row,
// then the square root per row). One camera can be shown alone, and zoomed through the zoom
// slider. The box follows the cycle's published state (status lines, verdicts, screen mode)
// and tells the cycle which camera is shown. In the NG alarm view a row of IO lamps stands over
// the panels, so the machine's signals stay in sight while the bottom dock is hidden.
class CameraWgtBox : public QMainWindow {
    Q_OBJECT
public:
    explicit CameraWgtBox(QWidget *parent = nullptr);
    ~CameraWgtBox() override;

    // One panel per camera of the window's views, on their sources, status, commands and
    // settings; then the grid (RebuildCameraGrid, EqualiseCameraGrid) with all panels shown.
    void attach(const WindowViews &views);
    // The same from the parts: one panel per entry of `sources` (a null source paints
    // nothing); the panels follow `model` (null: no state); commands may be null (the shown
    // camera then stays the box's own).
    void attach(CycleStatusModel *model, CycleCommands *commands, const WindowSettings &settings,
                const QVector<CameraPanelSource *> &sources);

    const QVector<CameraWgt_DataWidget *> &panels() const { return m_panels; }
    CameraWgt_DataWidget *panel(int camera) const { return m_panels.value(camera); }
    QSplitter *splitter() const { return m_rows; }
    // The IO lamps over the pictures in the NG alarm view (which hides the bottom dock with
    // its lamps); null before attach(views), hidden in every other screen mode.
    IOStatusWidget_2 *ngLamps() const { return m_ngLamps; }
    QVector<QSplitter *> rowSplitters() const;
    CycleStatusModel *model() const { return m_context.model; }
    CameraPanelContext *context() { return &m_context; }
    const ViewZoom &zoom() const { return m_context.zoom; }
    // The camera shown alone, -1 when all are shown.
    int shownIndex() const { return m_context.shownIndex; }

    // Enabled flags of the panels from the settings' camera switches.
    void setPanelsEnabled(const WindowSettings &settings);
    // Every enabled panel into the grid (rows of CameraGrid), the others hidden.
    void RebuildCameraGrid();
    // Equal column widths in every row and equal row heights.
    void EqualiseCameraGrid();

    // The region editor's picture source (what the views show; pan is off on templates).
    void setPictureSource(int source);
    // The zoom slider: its value zooms the camera shown alone, a pan restarts its 30 s count.
    void attachSlider(FloatSlider *slider);
    // The shared message box (a disabled camera chosen); the box has its own until then.
    void setMessageBox(MessageBox *box) { m_message = box; }
    MessageBox *messageBox() const { return m_message; }

    // The result tables after a step ran: the regions of the judged step with their results.
    void refreshResults();
    // The same for the panels whose camera published new results or whose step changed since
    // (the window calls it with every published state, so table and verdict agree).
    void refreshNewResults();
    // The status texts of the current title of every visible panel (the 100 ms task).
    void updateStatus();
    // Repaints the views (a new frame, a verdict).
    void repaintViews();
    // Title pages and tables of every panel for a screen mode, and the shown camera again.
    void applyScreenMode(ScreenMode mode);

public slots:
    // -1: every enabled panel; otherwise only the panel of camera `index`.
    void slotChangeCameraLayout(int index);
    void MScale(float zoom);
    // The zoom back to 1.00 without offsets (the slider to its minimum when there is one).
    void MScaleSetToMin();

signals:
    // The zoomed picture was panned.
    void sigPanned();
    // A camera shown alone, or all of them again (slotChangeCameraLayout).
    void sigLayoutChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void stateChanged();
    void showMessage(const QString &text);

    CameraPanelContext m_context;
    CycleCommands *m_commands = nullptr;
    QSplitter *m_rows;
    IOStatusWidget_2 *m_ngLamps = nullptr;
    QVector<CameraWgt_DataWidget *> m_panels;
    MessageBox *m_message;
    FloatSlider *m_slider = nullptr;
    // The layout class last applied: monitoring (modes 0 and 1), NG view, editing.
    int m_appliedLayout = -1;
    bool m_equalisePending = false;
};
