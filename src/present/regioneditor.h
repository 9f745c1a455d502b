#pragma once

#include "app/inspectionstation.h"
#include "engine/detectionengine.h"
#include "app/regionsave.h"
#include "present/regioneditsession.h"
#include "present/regionpointer.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

struct SysParam;
class CycleCommands;
class ScreenDialogs;
class WindowViews;
struct CycleState;

// The region editor's state behind its page and the camera views: one edit session per camera
// over the running set as published, the camera and step edited, the picture source, the
// drawing tools and the pointer, the parameter panel of the selected area, undo, and the save
// with its question. The widgets show what it says and forward the operator's touches; every
// question and message goes through the screen's dialogs, and every answer acts only if what it
// was asked about still holds. GUI thread only; nothing here waits.
class RegionEditor : public QObject {
    Q_OBJECT
public:
    // The step an edit opens on (outside the NG alarm view), from the main window's step.
    static int openingStep(const SysParam &params, int step, int stepsPerCamera);

    struct Camera {
        std::shared_ptr<const DetectionSet> running;  // the station's published set (null: no camera)
        QSize frame;
        bool thermal = false;
        bool enabled = true;  // its panel is shown (the camera switch of the settings)
    };

    // One slider of the parameter panel: what it sets and its range in the current half.
    struct Slider {
        QString label;
        int min = 0;
        int max = 0;
        int value = 0;
    };
    struct Panel {
        bool shown = false;       // an area is selected and the move mode shows the panel
        QString function;         // the function button's text
        Slider sliders[3];        // A, B, C
        bool halves = false;      // "param Switch" applies (spot, temperature)
        bool highHalf = false;
        QString part;             // the part button's text
        QString nudges[4];        // the four nudge buttons, codes 0..3
        QString moveMode;         // the move-mode button's text
        bool moveModeShown = false;
        bool outputShown = false; // step 0 with ejector pulse on product NG
        int output = 0;
    };

    RegionEditor(const SysParam &params, ScreenDialogs *dialogs, QObject *parent = nullptr);
    // The window's editor: the views' running parameters (the defaults when they have none)
    // and their commands.
    RegionEditor(const WindowViews &views, ScreenDialogs *dialogs, QObject *parent = nullptr);
    ~RegionEditor() override;

    // Opens on the cameras (camera order) at `step`; the picture source starts at 1 in the NG
    // alarm view and 0 otherwise. `camera`: the camera shown, cameras.size() = all.
    void open(const QVector<Camera> &cameras, int step, int camera, bool ngView);
    // Opens on the views' cameras for the editing screen of state s: the step adjusted by
    // openingStep, the camera shown (the first when all are shown). enabled: per camera,
    // whether its panel is shown.
    // ngView: the NG alarm view (the live picture first, the alarm's step and camera).
    void openFor(const WindowViews &views, const CycleState &s, const QVector<bool> &enabled, bool ngView = false);
    void close();
    int machineType() const;
    // The running parameters the editor works with.
    const SysParam &params() const { return m_params; }
    int stepsPerCamera() const;
    bool isOpen() const { return !m_sessions.empty(); }
    bool ngView() const { return m_ngView; }

    int cameraCount() const { return int(m_sessions.size()); }
    RegionEditSession *session(int camera) const;
    // The session of the camera edited (null when all cameras are shown).
    RegionEditSession *current() const { return session(m_camera); }
    int camera() const { return m_camera; }
    int step() const { return m_step; }
    int pictureSource() const { return m_source; }
    // Shapes are drawn and changed only on one camera's templates.
    bool canDraw() const;

    const RegionTools &tools() const { return m_tools; }
    const RegionPointer &pointer() const { return m_pointer; }

    // --- the page -----------------------------------------------------------------------
    // The drawing buttons: rectangle 1, circle 4, polygon 2, free-hand (polygon 2 with
    // free-hand). While a tapped polygon is in progress the polygon button ends it.
    void drawRectangle();
    void drawCircle();
    void drawPolygon();
    void drawFreeHand();
    void copyArea();
    void deleteArea();
    void deleteAllAreas();
    // The polygon button's text ("Draw Polygon", or "End Polygon" while one is in progress).
    QString polygonButtonText() const;
    // The selectors. Each refuses what the rules refuse (with the message) and returns
    // whether the choice was taken.
    bool chooseCamera(int camera);
    bool chooseStep(int step);
    // In the NG alarm view the cycle allows the source first (the templates after the login;
    // any source but the live picture switches the alarm off).
    void chooseSource(int source);
    // The NG alarm view's switch between the templates and the live picture (one camera shown).
    void autoChange();
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;

    // --- the pointer on the view of the camera edited (image pixels) -------------------------
    RegionPointer::Cursor press(QPoint p);
    RegionPointer::Cursor move(QPoint p, bool buttonDown);
    RegionPointer::Cursor release(QPoint p);

    // --- the parameter panel ------------------------------------------------------------
    Panel panel() const;
    void changeFunction();
    // which: DetectionSet::ParamA/B/C; the value is clamped into the slider's range.
    void setSlider(int which, int value);
    void switchHalf();
    void nextArea();
    void changePart();
    void nudge(int code);
    // dx, dy: -1, 0 or 1 (the move buttons); every area of the step in move mode 2.
    void moveArea(int dx, int dy);
    void cycleMoveMode();
    void setOutput(int value);
    // A slider held and dragged is one change for undo.
    void beginGesture();
    void endGesture();
    int selectedPart() const { return m_part; }
    int moveMode() const { return m_moveMode; }

    // --- pictures and templates ------------------------------------------------------------
    // Where the pictures, the saves and the template operations go (null: nowhere; the editor
    // then edits only).
    void setCommands(CycleCommands *commands) { m_commands = commands; }
    // The picture a view shows under the template and NG-picture sources: a copy fetched from
    // the cycle (empty until it arrives), and its line ("Template 2 / 3").
    cv::Mat picture(int camera) const;
    QString pictureInfo(int camera) const;
    int shownTemplate(int camera) const;
    // Fetches the pictures of the current source and step again.
    void refreshPictures();
    // The template browse buttons of the camera edited; choose: the list's slot.
    void templatePrevious();
    void templateNext();
    void templateChoose(int slot);
    // The shown template goes (never the first: the message says to re-sample), or every
    // template of every camera but the first; each asked first, recorded by the cycle.
    void deleteTemplate();
    void deleteAllTemplates();
    // A file chosen in the image browser: under the record sources the picture it names is
    // shown on the camera edited (one that has gone off the disk is told, never replaced by
    // another); under the template source the template it names is shown.
    bool showFile(const QString &path);
    QImage recordPicture(int camera) const { return m_records.value(camera); }
    // The live preview of the selected area after a parameter change: the regions it finds in
    // the template shown (resultImage) and its value (roiValue); null when there is none for
    // this camera or anything changed since.
    std::shared_ptr<const DetectionEngine::Results> preview(int camera) const;
    // A picture the record trial judged, painted with its NG spots: shown on the camera edited
    // under the NG record's source (drawing waits until the templates are chosen again). False
    // (nothing changes) when no single camera is edited, a save is under way or in the NG alarm
    // view.
    bool showTrialPicture(const QImage &picture);
    // "Add As Temp": the latest NG picture shown (source 2) becomes a template of the step (the
    // cycle asks the login and the question); refused before any login with one template slot.
    void addAsTemplate();

    // --- saving -------------------------------------------------------------------------
    // The save: when a copy differs from its running set, the question; yes hands the copies
    // to the cycle (busy until it is done), no throws them away. then(saved) follows on this
    // thread, at once when nothing differs.
    void save(std::function<void(bool saved)> then);
    bool isDirty() const;
    // The saves to hand to the cycle (one per camera whose copy changed).
    QVector<std::shared_ptr<const RegionSave::Request>> requests() const;
    // What the cycle's save did: each camera's copy follows its new running set.
    void saved(const QVector<RegionSave::Saved> &done);
    // Every copy back to its running set.
    void discard();
    // A save is under way (the cycle trains): the page shows it busy and takes no edit.
    bool busy() const { return m_busy; }
    void setBusy(bool busy);

signals:
    // The views repaint and the page and panel follow (selection, tools, source, step, undo).
    void changed();

private:
    void changedNow();
    // A parameter of the selected area changed: the live preview, then changed().
    void parameterChanged();
    void resetInteraction();
    void applySource(int source);
    void setTools(int mode, bool freeHand);
    RegionPointer::Cursor apply(const RegionPointer::Effect &e);
    // An answer acts only while the editor still shows what it was asked about.
    struct Asked {
        int camera;
        int step;
        int source;
        quint64 generation;
    };
    Asked asked() const;
    bool stillAsked(const Asked &a) const;
    const ROIInterface *selectedShape() const;

    struct Shown {
        cv::Mat image;
        int slot = 0;        // template slot, or NG ring place
        int count = 0;
        QVector<int> validSlots;  // the valid template slots
        cv::Mat permission;       // templates: the step's permission map
    };
    struct PreviewShown {
        int camera = -1;
        quint64 generation = 0;
        std::shared_ptr<DetectionEngine::Results> results;
    };
    PreviewShown m_preview;
    void fetch(int camera);
    void stepTemplate(int direction);

    const SysParam &m_params;
    ScreenDialogs *m_dialogs;
    CycleCommands *m_commands = nullptr;
    QVector<Shown> m_shown;
    QVector<QImage> m_records;  // per camera: the record picture shown (sources 3 and 4)
    std::vector<std::unique_ptr<RegionEditSession>> m_sessions;
    QVector<bool> m_enabled;
    RegionTools m_tools;
    RegionPointer m_pointer{m_tools};
    int m_camera = 0;
    int m_step = 0;
    int m_source = -1;
    bool m_ngView = false;
    int m_part = 0;
    int m_moveMode = 0;
    bool m_highHalf = false;
    bool m_busy = false;
    quint64 m_generation = 0;  // counts the changes of the edited sets
};
