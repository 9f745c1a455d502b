/*
 * Runs the screen for editing the detection areas of every camera: it builds one RegionEditSession
 * per camera from that camera's running DetectionSet and tracks the chosen camera, step, picture
 * source, move mode and slider half. Pointer input goes through RegionPointer into the current
 * session, and each RegionPointer::Effect comes back through apply(). The parameter panel maps
 * each area's packed parameter values onto ranged sliders. Templates, NG pictures, NG view source
 * switching and saving go through the cycle commands, and questions go through the screen dialogs.
 * Every real change bumps m_generation and emits changed(). Because dialog answers and command
 * replies arrive later, each callback first checks an Asked snapshot, so stale answers are
 * dropped. open() or openFor() must come first. A save runs as: ask, setBusy(true), saveRegions,
 * then saved(), which clears busy.
 */
#include "regioneditor.h"

#include "editortexts.h"
#include "app/cyclecommands.h"
#include "app/cyclestate.h"
#include "present/imagepicklist.h"
#include "present/presenttexts.h"
#include "engine/detectionset.h"
#include "engine/enginetexts.h"
#include "engine/roiinterface.h"
#include "params/parammanager.h"
#include "params/sysparam.h"
#include "present/camerapanelsource.h"
#include "present/cameraviewpainter.h"
#include "present/windowviews.h"
#include "present/screendialogs.h"

#include <QFileInfo>

#include <cstring>

#include <algorithm>

namespace {

// Machine types (the settings' machineType).
constexpr int kStandardMachine = 0;
// The circle's radius parts take the ±10 / ±1 buttons.
constexpr int kCircleCentrePart = 2;
// Move modes: the panel shown; every area hidden but... ; the move buttons move every area.
constexpr int kMoveModes = 3;
// The move buttons shift every area at once only in this mode. In mode 0 the panel is shown, and
// in mode 1 the selected area alone moves.
constexpr int kMoveEveryArea = 2;
// Output choices of a product area (ejector pulse on product NG).
constexpr int kMaxOutputChoice = 8;

// The note on two same parameters is shown once per program run.
bool g_syncNotePending = true;

// Unsigned byte of bits 0-7, e.g. 0x3210 gives 0x10 = 16; highByte gives 0x32 = 50.
int lowByte(int32_t v) { return int(uint32_t(v) & 0xFFu); }
int highByte(int32_t v) { return int((uint32_t(v) >> 8) & 0xFFu); }
// Signed 16-bit halves: for raw 0x0005FFF6, low16 gives -10 and high16 gives 5, so a temperature
// area can hold negative limits in either half.
int low16(int32_t v) { return int(int16_t(uint32_t(v) & 0xFFFFu)); }
int high16(int32_t v) { return int(int16_t(uint32_t(v) >> 16)); }

// A slider's caption together with its inclusive min and max. setSlider clamps into these bounds
// before storing.
struct Range {
    const LangText *label;
    int min;
    int max;
};

// The slider of parameter `which` (0 A, 1 B, 2 C) of a function, in the half chosen.
Range rangeOf(int function, int which, bool high)
{
    using namespace EditorTexts;
    // For each function, `which` 0, 1 and 2 select parameter A, B and C. Packed functions return
    // the caption and bounds of the half chosen by `high`.
    switch (function) {
    case DetectionSet::FnDefect:
        return which == 0 ? Range{&SliderFilterSize, 1, 10} : which == 1 ? Range{&SliderSensitivity, 0, 255}
                                                                         : Range{&SliderAlarmArea, 0, 1000};
    case DetectionSet::FnSpot:
        if (which == 0)
            return high ? Range{&SliderMaxGrey, 0, 255} : Range{&SliderMinGrey, 0, 255};
        return which == 1 ? Range{&SliderMinArea, 0, 99999} : Range{&SliderMaxArea, 0, 99999};
    case DetectionSet::FnPosition:
        return which == 0 ? Range{&SliderLeastMatch, 1, 100} : which == 1 ? Range{&SliderSearchSpeed, 1, 32}
                                                                         : Range{&SliderAccuracy, 1, 100};
    case DetectionSet::FnBlackArea:
    case DetectionSet::FnWhiteArea:
        return which == 0   ? Range{&SliderNotUsed, 0, 255}
               : which == 1 ? Range{function == DetectionSet::FnBlackArea ? &SliderMaxGrey : &SliderMinGrey, 0, 255}
                            : Range{&SliderAlarmArea, 0, 50000};
    case DetectionSet::FnSimilarity:
        return which == 1 ? Range{&SliderMinScore, 0, 100} : Range{&SliderNotUsed, 0, 255};
    case DetectionSet::FnWhiteCount:
        return which == 0 ? Range{&SliderFilterSize, 1, 100} : which == 1 ? Range{&SliderMinGrey, 0, 255}
                                                                         : Range{&SliderAlarmCount, 0, 100};
    case DetectionSet::FnTemperature:
        if (which == 0)
            return high ? Range{&SliderCompensation, -100, 100} : Range{&SliderEmissivity, 0, 100};
        if (which == 1)
            return high ? Range{&SliderTemperatureType, 1, 3} : Range{&SliderLowAlarm, -40, 600};
        return high ? Range{&SliderReflection, -100, 100} : Range{&SliderHighAlarm, -40, 600};
    case DetectionSet::FnAngleCorrection:
        return Range{&SliderAngle, 1, 2};
    // An unknown function gets a full-byte slider marked as unused, so the panel can still show
    // three sliders.
    default:  // ignore area and anything unknown
        return Range{&SliderNotUsed, 0, 255};
    }
}

// Only these two functions store two values in one parameter, so only they offer the half switch.
bool hasHalves(int function) { return function == DetectionSet::FnSpot || function == DetectionSet::FnTemperature; }

// Whether slider `which` edits the high half of its packed value: a spot area packs only its
// grey levels (A), a temperature area all three limits.
bool editsHighHalf(int function, int which, bool highHalfChosen)
{
    // For example, a spot area with the high half chosen edits the high byte of A, but B (minimum
    // area) stays a whole value, so this returns false for which == 1.
    return highHalfChosen && hasHalves(function) &&
           (function == DetectionSet::FnTemperature || which == DetectionSet::ParamA);
}

// Extracts what the slider shows from the stored value: a byte of a spot's A, a signed 16-bit half
// of any temperature parameter, otherwise the value as is.
int valueOf(int function, int which, bool high, int32_t raw)
{
    if (function == DetectionSet::FnSpot && which == 0)
        return high ? highByte(raw) : lowByte(raw);
    if (function == DetectionSet::FnTemperature)
        return high ? high16(raw) : low16(raw);
    return raw;
}

} // namespace

// Picks the step the editor opens on. On the other machine types the steps come in pairs, with
// even steps for product detection. The adjustments run in order. For example, step 3 with
// moldSyncProd becomes 1; with moldSelect 1 that is raised to 2; with detectEnable[0] off, the
// even 2 becomes 3. A result outside [0, stepsPerCamera) falls back to 0. The standard machine
// uses step 1 when detectEnable[0] is off, and otherwise step 0 under moldSyncProd.
int RegionEditor::openingStep(const SysParam &p, int step, int stepsPerCamera)
{
    if (p.machineType != kStandardMachine) {
        if (step > 1 && p.moldSyncProd)
            step -= 2;
        if (step > 1 && p.moldSelect == 0)
            step -= 2;
        if (step < 2 && p.moldSelect == 1)
            step = 2;
        if (step % 2 == 0 && !p.detectEnable[0])
            step += 1;
        if (step < 0 || step >= stepsPerCamera)
            step = 0;
        return step;
    }
    if (!p.detectEnable[0])
        return 1;
    return p.moldSyncProd ? 0 : step;
}

RegionEditor::RegionEditor(const SysParam &params, ScreenDialogs *dialogs, QObject *parent)
    : QObject(parent), m_params(params), m_dialogs(dialogs)
{
}

namespace {
// Falls back to defaults when the views carry no parameters. The function-local static is built
// once and lives for the whole run, so a reference to it stays valid.
const SysParam &paramsOf(const WindowViews &views)
{
    static const SysParam defaults = initialSysParam();
    return views.params() ? *views.params() : defaults;
}
} // namespace

// Delegates to the parameter constructor, then also takes the command interface from the views,
// which fetching and saving need.
RegionEditor::RegionEditor(const WindowViews &views, ScreenDialogs *dialogs, QObject *parent)
    : RegionEditor(paramsOf(views), dialogs, parent)
{
    m_commands = views.commands();
}

RegionEditor::~RegionEditor() = default;

int RegionEditor::machineType() const { return m_params.machineType; }
int RegionEditor::stepsPerCamera() const { return detectionsPerCamera; }

// Collects one Camera per panel source; a null source gives a Camera with default fields. A camera
// missing from `enabled` counts as enabled.
void RegionEditor::openFor(const WindowViews &views, const CycleState &s, const QVector<bool> &enabled, bool ngView)
{
    QVector<Camera> cameras;
    for (CameraPanelSource *source : views.cameras()) {
        Camera c;
        if (source) {
            c.running = source->detectionSet();
            c.frame = source->frameSize();
            c.thermal = source->thermal();
        }
        // value() returns the default true when `enabled` is shorter than the camera list.
        c.enabled = enabled.value(cameras.size(), true);
        cameras << c;
    }
    // In the NG view the alarm's step is kept as it is, and the camera may equal the camera count,
    // which means all cameras.
    if (ngView) {
        // The alarm's step, on the camera (or all cameras) the view shows.
        open(cameras, s.currentDetect, std::clamp(s.shownCamera, 0, int(cameras.size())), true);
        return;
    }
    // Otherwise the step goes through openingStep, and a shown camera outside the range falls back
    // to camera 0.
    const int step = openingStep(m_params, s.currentDetect, s.stepCount);
    open(cameras, step, s.shownCamera < s.cameraCount ? s.shownCamera : 0, false);
}

// Rebuilds all per-camera state from scratch, so anything from a previous open is dropped. It must
// run before any other editing call.
void RegionEditor::open(const QVector<Camera> &cameras, int step, int camera, bool ngView)
{
    m_sessions.clear();
    m_enabled.clear();
    for (const Camera &c : cameras) {
        std::shared_ptr<const DetectionSet> base = c.running;
        // A camera with no running set gets a new DetectionSet built from its index, so every
        // camera still has a session to draw in.
        if (!base)
            base = std::make_shared<const DetectionSet>(int(m_sessions.size()));
        m_sessions.push_back(std::make_unique<RegionEditSession>(base, step, c.frame, m_params, c.thermal));
        m_enabled << c.enabled;
    }
    m_ngView = ngView;
    m_step = std::clamp(step, 0, DetectionSet::kSteps - 1);
    // The clamp allows cameraCount() itself, the index that stands for all cameras; session()
    // returns null for it.
    m_camera = std::clamp(camera, 0, cameraCount());
    m_source = ngView ? CameraViewScene::SourceLive : CameraViewScene::SourceTemplate;
    m_moveMode = 0;
    m_highHalf = false;
    m_part = 0;
    m_busy = false;
    // One Shown per camera, holding slot 0 and no image until fetch answers.
    m_shown = QVector<Shown>(cameraCount());
    resetInteraction();
    changedNow();
    refreshPictures();
}

void RegionEditor::close()
{
    m_sessions.clear();
    m_enabled.clear();
    m_shown.clear();
    m_records.clear();
    // With the closed source and no sessions, canDraw() and the selection commands refuse input
    // until the next open.
    m_source = CameraViewScene::SourceClosed;
    resetInteraction();
    changedNow();
}

// Returns null for negative indices and for the all-cameras index cameraCount().
RegionEditSession *RegionEditor::session(int camera) const
{
    return camera >= 0 && camera < cameraCount() ? m_sessions[size_t(camera)].get() : nullptr;
}

// Drawing needs a current session, no save running, and the template picture as background.
bool RegionEditor::canDraw() const
{
    return !m_busy && current() && m_source == CameraViewScene::SourceTemplate;
}

// The generation bump invalidates any pending Asked snapshot and any live preview, so every change
// to the copies must go through here.
void RegionEditor::changedNow()
{
    ++m_generation;
    emit changed();
}

// Also bumps the generation, but recomputes the preview afterwards and stamps it with the new
// generation, so the preview survives only this change.
void RegionEditor::parameterChanged()
{
    ++m_generation;
    // The live preview: what the selected area now finds in the template shown, marked until
    // the next change of any kind.
    m_preview.camera = -1;
    const RegionEditSession *s = current();
    const Shown *shown = s && m_camera < m_shown.size() ? &m_shown[m_camera] : nullptr;
    if (shown && !shown->image.empty() && s->selected() >= 0) {
        // If a painter still holds the previous results, a fresh object is made instead of writing
        // into it. A held result is therefore never changed under its reader.
        if (!m_preview.results || m_preview.results.use_count() > 1)
            m_preview.results = std::make_shared<DetectionEngine::Results>();
        DetectionEngine::Results &r = *m_preview.results;
        // The mask is reused when the template's size has not changed, and otherwise reallocated
        // as zeros.
        if (r.resultImage.size() != shown->image.size())
            r.resultImage = cv::Mat::zeros(shown->image.size(), CV_8UC1);
        else
            r.resultImage.setTo(0);
        const int k = s->selected();
        const DetectionEngine::Preview p =
            DetectionEngine::previewRegion(m_params, s->edited(), m_step, k, shown->image, shown->permission, r.resultImage);
        if (p.computed) {
            // All areas are marked OK and every value is cleared, so the only value shown is the
            // selected area's.
            std::memset(r.roiOK, 1, sizeof r.roiOK);
            std::memset(r.roiValue, 0, sizeof r.roiValue);
            r.roiValue[m_step][k] = p.value;
            m_preview.camera = m_camera;
            m_preview.generation = m_generation;
        }
    }
    emit changed();
}

// Returns null once any change has bumped the generation, when the camera differs, or when no
// preview was computed.
std::shared_ptr<const DetectionEngine::Results> RegionEditor::preview(int camera) const
{
    if (camera != m_preview.camera || m_preview.generation != m_generation || !m_preview.results)
        return nullptr;
    return m_preview.results;
}

void RegionEditor::resetInteraction()
{
    m_tools.clear();
    m_pointer.reset();
}

// The state a question or callback was issued against; stillAsked() compares it field by field.
RegionEditor::Asked RegionEditor::asked() const
{
    return {m_camera, m_step, m_source, m_generation};
}

// False while a save runs, after close, or after any change of camera, step, source or generation.
bool RegionEditor::stillAsked(const Asked &a) const
{
    return isOpen() && !m_busy && a.camera == m_camera && a.step == m_step && a.source == m_source &&
           a.generation == m_generation;
}

const ROIInterface *RegionEditor::selectedShape() const
{
    const RegionEditSession *s = current();
    if (!s || s->selected() < 0)
        return nullptr;
    return s->edited().roi(m_step, s->selected());
}

// --- drawing buttons ------------------------------------------------------------------------

void RegionEditor::setTools(int mode, bool freeHand)
{
    if (!canDraw())
        return;
    m_pointer.reset();
    m_tools.clear();
    m_tools.mode = mode;
    m_tools.freeHand = freeHand;
    current()->deselect();
    m_part = 0;
    changedNow();
}

void RegionEditor::drawRectangle() { setTools(RegionTools::Rectangle, false); }
void RegionEditor::drawCircle() { setTools(RegionTools::Circle, false); }
void RegionEditor::drawFreeHand() { setTools(RegionTools::Polygon, true); }

// A second press of the button while a tapped polygon is in progress closes that polygon. A
// free-hand one is never closed this way.
void RegionEditor::drawPolygon()
{
    if (canDraw() && m_pointer.polygonInProgress() && !m_tools.freeHand) {
        apply(m_pointer.finishPolygon(*current()));
        return;
    }
    setTools(RegionTools::Polygon, false);
}

QString RegionEditor::polygonButtonText() const
{
    // The caption reads "end" only while tapped vertices are being collected.
    const bool tapping = m_pointer.polygonInProgress() && m_tools.mode == RegionTools::Polygon && !m_tools.freeHand;
    return Text(tapping ? EditorTexts::EndPolygon : EditorTexts::DrawPolygon);
}

// Only sets the pending copy flag in the tool state, after dropping any gesture and tool in
// progress.
void RegionEditor::copyArea()
{
    if (!canDraw())
        return;
    m_pointer.reset();
    m_tools.clear();
    m_tools.copyPending = true;
    changedNow();
}

void RegionEditor::deleteArea()
{
    RegionEditSession *s = current();
    if (!s || m_busy)
        return;
    // Without a selection the user is told, and no question is asked.
    if (s->selected() < 0) {
        m_dialogs->showMessage(Text(EditorTexts::NoAreaSelected));
        return;
    }
    const Asked a = asked();
    m_dialogs->ask(Text(EditorTexts::DeleteAreaQuestion), [this, a](bool yes) {
        // The answer arrives later, so it applies only if nothing changed since the question and
        // an area is still selected.
        if (!yes || !stillAsked(a) || current()->selected() < 0)
            return;
        current()->deleteSelected();
        changedNow();
    });
}

void RegionEditor::deleteAllAreas()
{
    RegionEditSession *s = current();
    if (!s || m_busy)
        return;
    const Asked a = asked();
    // Same deferred check as deleteArea; deleteAll works on the current session's areas.
    m_dialogs->ask(Text(EditorTexts::DeleteAllAreasQuestion), [this, a](bool yes) {
        if (!yes || !stillAsked(a))
            return;
        current()->deleteAll();
        changedNow();
    });
}

// --- selectors ---------------------------------------------------------------------------

bool RegionEditor::chooseCamera(int camera)
{
    // Valid indices are 0 to cameraCount(); the last one means all cameras.
    if (!isOpen() || camera < 0 || camera > cameraCount())
        return false;
    // The all-cameras view is refused in the template source, because drawing needs one camera's
    // template.
    if (camera == cameraCount()) {
        // All cameras: not while drawing on one camera's templates.
        if (m_source == CameraViewScene::SourceTemplate)
            return false;
    } else if (!m_enabled.value(camera, true)) {
        m_dialogs->showMessage(Text(EditorTexts::CameraNotEnabled));
        return false;
    }
    // The old camera's selection is cleared so its panel does not linger.
    if (RegionEditSession *s = current())
        s->deselect();
    m_camera = camera;
    resetInteraction();
    changedNow();
    return true;
}

bool RegionEditor::chooseStep(int step)
{
    // Steps cannot be changed in the live source; the request is refused, not deferred.
    if (!current() || step < 0 || step >= DetectionSet::kSteps)
        return false;
    if (m_source == CameraViewScene::SourceLive)
        return false;
    m_tools.copyPending = false;
    const bool standard = m_params.machineType == kStandardMachine;
    // On the standard machine only step 0 detects the product. On the other types every even step
    // does, e.g. steps 0 and 2.
    const bool productStep = standard ? step == 0 : step % 2 == 0;
    // With product detection off, the user is told and the editor goes to step 1 instead.
    if (productStep && !m_params.prodDetectEnable) {
        m_dialogs->showMessage(Text(EditorTexts::ProdDetectionOff));
        step = 1;
    } else if (m_params.moldSyncProd && m_source == CameraViewScene::SourceTemplate && g_syncNotePending) {
        if (standard && m_params.prodDetectEnable && !productStep) {
            g_syncNotePending = false;
            m_dialogs->showMessage(Text(EditorTexts::SyncNoteStandard));
        } else if (!standard && step > 1) {
            g_syncNotePending = false;
            m_dialogs->showMessage(Text(EditorTexts::SyncNoteTwoSides));
        }
    }
    // Every camera's session moves to the new step, not just the current one, so switching cameras
    // keeps the step.
    for (auto &s : m_sessions) {
        s->deselect();
        s->setStep(step);
    }
    m_step = step;
    resetInteraction();
    m_part = 0;
    // The shown pictures restart at slot 0 for the new step, and refreshPictures fetches them
    // again.
    for (Shown &shown : m_shown)
        shown = Shown();
    changedNow();
    refreshPictures();
    return true;
}

void RegionEditor::chooseSource(int source)
{
    // The bounds assume the sources from Template to NgRecord form one contiguous range.
    if (!isOpen() || m_busy || source < CameraViewScene::SourceTemplate || source > CameraViewScene::SourceNgRecord)
        return;
    // In the NG view the station switches its source first. The editor follows only if nothing
    // changed before the callback.
    if (m_ngView && m_commands) {
        const Asked a = asked();
        m_commands->chooseNgViewSource(source, [this, a, source] {
            if (stillAsked(a))
                applySource(source);
        });
        return;
    }
    applySource(source);
}

// Only in the NG view: flips between template and live and ignores other sources.
void RegionEditor::autoChange()
{
    if (!m_ngView || !current())
        return;
    if (m_source == CameraViewScene::SourceTemplate)
        chooseSource(CameraViewScene::SourceLive);
    else if (m_source == CameraViewScene::SourceLive)
        chooseSource(CameraViewScene::SourceTemplate);
}

void RegionEditor::applySource(int source)
{
    m_source = source;
    m_tools.copyPending = false;
    for (auto &s : m_sessions)
        s->deselect();
    // Pointer and tool state is cleared only when returning to the template source; other sources
    // cannot draw, and canDraw() refuses them.
    if (source == CameraViewScene::SourceTemplate)
        resetInteraction();
    // Every camera starts again at its first template (or NG picture).
    for (Shown &shown : m_shown)
        shown = Shown();
    // Record pictures belong to the old source, so they are dropped.
    m_records.clear();
    changedNow();
    refreshPictures();
}

bool RegionEditor::undo()
{
    RegionEditSession *s = current();
    // Refused while saving or when the session has nothing to undo; then no change is signalled.
    if (!s || m_busy || !s->undo())
        return false;
    // The pointer state is cleared so that no gesture in progress carries over onto the restored
    // copy.
    m_pointer.reset();
    changedNow();
    return true;
}

bool RegionEditor::redo()
{
    RegionEditSession *s = current();
    if (!s || m_busy || !s->redo())
        return false;
    m_pointer.reset();
    changedNow();
    return true;
}

bool RegionEditor::canUndo() const { return current() && !m_busy && current()->canUndo(); }
bool RegionEditor::canRedo() const { return current() && !m_busy && current()->canRedo(); }

// --- pointer ------------------------------------------------------------------------------

RegionPointer::Cursor RegionEditor::apply(const RegionPointer::Effect &e)
{
    // A warning from the pointer is shown before the effect is signalled.
    if (!e.warning.isEmpty())
        m_dialogs->showMessage(e.warning);
    // Only a change of the copy makes an open question stale; a repaint does not.
    if (e.changed)
        changedNow();
    else if (e.repaint || e.toolsChanged)
        emit changed();
    // Asked about the editor as it is now, after the press.
    if (e.askCopy) {
        const Asked a = asked();
        const QPoint to = e.copyPoint;
        // The copy point is captured by value. The copy happens only if the editor is unchanged
        // since the press and the user says yes.
        m_dialogs->ask(Text(EngineTexts::CopyAreaQuestion), [this, a, to](bool yes) {
            if (!yes || !stillAsked(a))
                return;
            const RegionEditSession::Result r = current()->copySelectedTo(to);
            // A full area list refuses the copy with a message. changed() is still signalled
            // afterwards.
            if (r == RegionEditSession::Result::RefusedFull)
                m_dialogs->showMessage(Text(EngineTexts::AreaLimitReached));
            changedNow();
        });
    }
    return e.cursor;
}

RegionPointer::Cursor RegionEditor::press(QPoint p)
{
    if (!canDraw())
        return RegionPointer::Cursor::Arrow;
    // The part index is tied to the selected area, so it is reset when a press selects another
    // area.
    const int before = current()->selected();
    const RegionPointer::Cursor c = apply(m_pointer.press(*current(), p));
    if (current()->selected() != before)
        m_part = 0;
    return c;
}

RegionPointer::Cursor RegionEditor::move(QPoint p, bool buttonDown)
{
    if (!canDraw())
        return RegionPointer::Cursor::Arrow;
    return apply(m_pointer.move(*current(), p, buttonDown));
}

RegionPointer::Cursor RegionEditor::release(QPoint p)
{
    if (!canDraw())
        return RegionPointer::Cursor::Arrow;
    const int before = current()->selected();
    const RegionPointer::Cursor c = apply(m_pointer.release(*current(), p));
    if (current()->selected() != before)
        m_part = 0;  // a new area is selected
    return c;
}

// --- parameter panel ----------------------------------------------------------------------

RegionEditor::Panel RegionEditor::panel() const
{
    // A default Panel, which has nothing shown, is returned without a selected area or outside the
    // template source.
    Panel panel;
    const RegionEditSession *s = current();
    const ROIInterface *shape = selectedShape();
    if (!s || !shape || m_source != CameraViewScene::SourceTemplate)
        return panel;
    const int k = s->selected();
    const DetectionSet &set = s->edited();
    const int f = set.function[m_step][k];
    panel.moveModeShown = true;
    const QString modes[kMoveModes] = {Text(EditorTexts::MoveHideMode), Text(EditorTexts::MoveAllMode),
                                       Text(EditorTexts::MoveSingleMode)};
    panel.moveMode = modes[m_moveMode];
    panel.shown = m_moveMode == 0;
    panel.function = EngineTexts::functionLabel(f, screenLanguage());
    panel.halves = hasHalves(f);
    panel.highHalf = panel.halves && m_highHalf;
    // The three stored values of the selected area in this step; valueOf extracts the half that
    // each slider edits.
    const int32_t raw[3] = {set.paramA[m_step][k], set.paramB[m_step][k], set.paramC[m_step][k]};
    for (int which = 0; which < 3; ++which) {
        const bool high = editsHighHalf(f, which, m_highHalf);
        const Range r = rangeOf(f, which, high);
        panel.sliders[which] = {Text(*r.label), r.min, r.max, valueOf(f, which, high, raw[which])};
    }
    const int type = shape->shapeType();
    // The part index is kept within the shape's part count, which matters if the shape lost parts
    // since it was chosen.
    const int part = std::clamp(m_part, 0, std::max(0, shape->partCount() - 1));
    if (type == ROIInterface::CircleType) {
        const LangText *names[] = {&EditorTexts::PartInnerRadius, &EditorTexts::PartOuterRadius, &EditorTexts::PartCentre};
        // Circle parts 0 and 1 are the inner and outer radius; 2 and any higher part show as the
        // centre.
        panel.part = Text(*names[std::min(part, kCircleCentrePart)]);
    } else if (type == ROIInterface::PolygonType) {
        // Polygon vertices are numbered from 1 for display, so part 0 shows as vertex 1.
        panel.part = Text(EditorTexts::PartVertex).arg(part + 1);
    } else {
        panel.part = Text(part == 0 ? EditorTexts::PartTopLeft : EditorTexts::PartBottomRight);
    }
    // A radius part grows or shrinks by the button steps. Other parts move by direction, and
    // nudge() passes the button code 0-3 in this order.
    const bool radius = type == ROIInterface::CircleType && part < kCircleCentrePart;
    if (radius) {
        panel.nudges[0] = QStringLiteral("+10");
        panel.nudges[1] = QStringLiteral("+1");
        panel.nudges[2] = QStringLiteral("-1");
        panel.nudges[3] = QStringLiteral("-10");
    } else {
        panel.nudges[0] = Text(EditorTexts::NudgeYMinus);
        panel.nudges[1] = Text(EditorTexts::NudgeXMinus);
        panel.nudges[2] = Text(EditorTexts::NudgeYPlus);
        panel.nudges[3] = Text(EditorTexts::NudgeXPlus);
    }
    // The output choice appears only in step 0 when the ejector pulse on product NG is enabled;
    // setOutput keeps the same rule.
    panel.outputShown = m_step == 0 && m_params.ejectorPulseOnProdNg;
    panel.output = set.outputNo[k];
    return panel;
}

void RegionEditor::changeFunction()
{
    if (!canDraw() || !selectedShape())
        return;
    current()->changeFunction();
    // The new function may not pack halves, so the low half is chosen again.
    m_highHalf = false;
    parameterChanged();
}

void RegionEditor::setSlider(int which, int value)
{
    if (!canDraw() || !selectedShape() || which < DetectionSet::ParamA || which > DetectionSet::ParamC)
        return;
    const RegionEditSession *s = current();
    const int f = s->edited().function[m_step][s->selected()];
    // The same half and range as panel(), so clamping agrees with the slider shown. For example, a
    // temperature low alarm of 700 is stored as 600.
    const bool high = editsHighHalf(f, which, m_highHalf);
    const Range r = rangeOf(f, which, high);
    const int clamped = std::clamp(value, r.min, r.max);
    // The preview is redrawn only when the session accepted the value.
    if (current()->setParam(which, clamped, high) == RegionEditSession::Result::Done)
        parameterChanged();
}

void RegionEditor::switchHalf()
{
    const RegionEditSession *s = current();
    if (!s || !selectedShape())
        return;
    // Ignored for functions without packed halves; unlike the editing calls, this needs no drawing
    // rights.
    if (!hasHalves(s->edited().function[m_step][s->selected()]))
        return;
    m_highHalf = !m_highHalf;
    changedNow();
}

void RegionEditor::nextArea()
{
    RegionEditSession *s = current();
    // canDraw() fails without a current session, so `s` is non-null when regionCount() is read.
    if (!canDraw() || s->regionCount() == 0)
        return;
    // The next area after the selected one (cyclically) under the last press, by body or handle.
    const QPoint p = m_pointer.pressPoint();
    const int n = s->regionCount();
    // The search starts after the later of the current and the last selected index. For example,
    // with n = 3 and from = 1 it tries 2, 0 and then 1. With nothing selected yet (from = -1) it
    // tries 0, 1 and 2.
    const int from = std::max(s->selected(), s->edited().lastSelected[m_step]);
    for (int i = 1; i <= n; ++i) {
        const int k = (from + i + n) % n;
        ROIInterface *shape = s->edited().roi(m_step, k);
        const bool wasSelected = shape->isSelected();
        // The selected flag is set only for the hit test and then restored, so shapes other than
        // the one found keep their state.
        shape->setSelected(true);  // handles answer only while selected
        int code = -1;
        const bool hit = shape->hitBody(p) || shape->hitHandle(p, code);
        shape->setSelected(wasSelected);
        if (hit) {
            s->select(k);
            m_part = 0;
            changedNow();
            return;
        }
    }
}

void RegionEditor::changePart()
{
    const ROIInterface *shape = selectedShape();
    if (!canDraw() || !shape || shape->partCount() <= 0)
        return;
    // Cycles through the parts, e.g. a circle with three parts goes 0, 1, 2, 0.
    m_part = (m_part + 1) % shape->partCount();
    changedNow();
}

void RegionEditor::nudge(int code)
{
    // Codes 0-3 match the four nudge buttons built in panel().
    if (!canDraw() || !selectedShape() || code < 0 || code > 3)
        return;
    if (current()->nudgeSelected(m_part, code) == RegionEditSession::Result::Done)
        changedNow();
}

void RegionEditor::moveArea(int dx, int dy)
{
    RegionEditSession *s = current();
    if (!canDraw())
        return;
    // In the every-area mode the move always counts as a change. Moving just the selection counts
    // only when the session reports Done.
    if (m_moveMode == kMoveEveryArea)
        s->moveAll(dx, dy);
    else if (s->moveSelected(dx, dy) != RegionEditSession::Result::Done)
        return;
    changedNow();
}

void RegionEditor::cycleMoveMode()
{
    if (!canDraw() || !selectedShape())
        return;
    // Cycles 0, 1, 2, 0; mode 0 is the one that shows the parameter panel.
    m_moveMode = (m_moveMode + 1) % kMoveModes;
    changedNow();
}

void RegionEditor::setOutput(int value)
{
    if (!canDraw() || !selectedShape() || m_step != 0 || !m_params.ejectorPulseOnProdNg)
        return;
    // Choices are clamped to 0..kMaxOutputChoice before the session sees them.
    if (current()->setOutput(std::clamp(value, 0, kMaxOutputChoice)) == RegionEditSession::Result::Done)
        changedNow();
}

void RegionEditor::beginGesture()
{
    if (RegionEditSession *s = current())
        s->beginGesture();
}

void RegionEditor::endGesture()
{
    if (RegionEditSession *s = current())
        s->endGesture();
}

// --- saving ---------------------------------------------------------------------------------

bool RegionEditor::isDirty() const
{
    // True if any camera's session has unsaved edits.
    return std::any_of(m_sessions.begin(), m_sessions.end(), [](const auto &s) { return s->isDirty(); });
}

QVector<std::shared_ptr<const RegionSave::Request>> RegionEditor::requests() const
{
    QVector<std::shared_ptr<const RegionSave::Request>> out;
    // Sessions with nothing to save return no request and are skipped.
    for (const auto &s : m_sessions)
        if (std::shared_ptr<RegionSave::Request> r = s->request())
            out << r;
    return out;
}

void RegionEditor::saved(const QVector<RegionSave::Saved> &done)
{
    // Each reply is matched to its session by camera index; an unknown index is ignored.
    for (const RegionSave::Saved &d : done) {
        RegionEditSession *s = session(d.camera);
        if (!s)
            continue;
        // A stale save is refused, the user is told the camera number counting from 1, and the
        // session is rebased onto the running set.
        if (d.outcome.stale) {
            m_dialogs->showMessage(Text(EditorTexts::SaveRefusedStale).arg(d.camera + 1));
            s->rebase(d.running, true);
            continue;
        }
        s->rebase(d.running, d.outcome.copiedSteps);
    }
    // Busy is cleared only after every reply has been handled, so input stays blocked until all
    // sessions are rebased.
    m_busy = false;
    m_pointer.reset();
    changedNow();
}

void RegionEditor::discard()
{
    for (auto &s : m_sessions)
        s->discard();
    resetInteraction();
    changedNow();
}

void RegionEditor::setBusy(bool busy)
{
    // Repeating the same state does nothing, so it does not bump the generation and stale pending
    // questions.
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy)
        m_pointer.reset();
    changedNow();
}

// --- pictures and templates -----------------------------------------------------------------

cv::Mat RegionEditor::picture(int camera) const
{
    // value() returns an empty Shown for an out-of-range camera, so the caller gets an empty
    // image.
    return m_shown.value(camera).image;
}

int RegionEditor::shownTemplate(int camera) const
{
    return m_shown.value(camera).slot;
}

QString RegionEditor::pictureInfo(int camera) const
{
    const Shown shown = m_shown.value(camera);
    if (m_source == CameraViewScene::SourceTemplate)
        return Text(EditorTexts::TemplateInfo).arg(shown.validSlots.indexOf(shown.slot) + 1).arg(shown.count);
    if (m_source == CameraViewScene::SourceNgPictures)
        return Text(EditorTexts::NgPictureInfo)
            .arg(PresentTexts::stepName(m_step, m_params.machineType))
            .arg(shown.count > 0 ? shown.slot + 1 : 0)
            .arg(shown.count);
    return QString();
}

void RegionEditor::fetch(int camera)
{
    if (!m_commands || camera < 0 || camera >= cameraCount())
        return;
    const bool templates = m_source == CameraViewScene::SourceTemplate;
    // Only template and NG pictures are fetched. The live and record sources get no picture from
    // here.
    if (!templates && m_source != CameraViewScene::SourceNgPictures)
        return;
    // The answer is taken only while the editor still shows that source and step.
    const int source = m_source;
    const int step = m_step;
    auto take = [this, camera, source, step](const InspectionStation::Picture &p) {
        // Only source and step are compared, not the generation, so a picture still lands after
        // area edits but not after a switch.
        if (!isOpen() || m_source != source || m_step != step || camera >= m_shown.size())
            return;
        Shown &shown = m_shown[camera];
        shown.image = p.image;
        shown.slot = p.slot;
        shown.count = p.count;
        shown.validSlots = p.validSlots;
        shown.permission = p.permission;
        emit changed();
    };
    if (templates)
        m_commands->fetchTemplate(camera, step, m_shown[camera].slot, take);
    else
        m_commands->fetchNgPicture(camera, step, m_shown[camera].slot, take);
}

void RegionEditor::refreshPictures()
{
    for (int c = 0; c < cameraCount(); ++c)
        fetch(c);
}

// Moves to the previous or next picture of the current camera with wrap-around, then fetches it.
void RegionEditor::stepTemplate(int direction)
{
    if (!current() || m_busy)
        return;
    Shown &shown = m_shown[m_camera];
    if (m_source == CameraViewScene::SourceNgPictures) {
        if (shown.count > 0)
            shown.slot = (shown.slot + direction + shown.count) % shown.count;
    } else if (m_source == CameraViewScene::SourceTemplate && !shown.validSlots.isEmpty()) {
        // A slot missing from the valid list counts as position 0. With validSlots {0, 3, 7} and
        // slot 7, +1 gives index (2+1+3)%3 = 0, which is slot 0.
        const int at = std::max(0, int(shown.validSlots.indexOf(shown.slot)));
        shown.slot = shown.validSlots[(at + direction + shown.validSlots.size()) % shown.validSlots.size()];
    } else {
        return;
    }
    fetch(m_camera);
}

void RegionEditor::templatePrevious() { stepTemplate(-1); }
void RegionEditor::templateNext() { stepTemplate(1); }

void RegionEditor::templateChoose(int slot)
{
    if (!current() || m_busy)
        return;
    // The slot is stored as given, and fetch asks for it.
    m_shown[m_camera].slot = slot;
    fetch(m_camera);
}

void RegionEditor::deleteTemplate()
{
    if (!current() || m_busy || m_source != CameraViewScene::SourceTemplate || !m_commands)
        return;
    const int slot = m_shown[m_camera].slot;
    // Slot 0 cannot be deleted; the user is told why.
    if (slot == 0) {
        m_dialogs->showMessage(Text(EngineTexts::DeleteFirstTemplate));
        return;
    }
    const Asked a = asked();
    m_dialogs->ask(Text(EditorTexts::DeleteTemplateQuestion), [this, a, slot](bool yes) {
        // The deletion runs only if the same template is still shown.
        if (!yes || !stillAsked(a) || m_shown[m_camera].slot != slot)
            return;
        const int camera = m_camera;
        // Whatever the result flag says, the camera goes back to slot 0 and fetches it again.
        m_commands->deleteTemplate(camera, m_step, slot, [this, camera](bool) {
            if (camera < m_shown.size()) {
                m_shown[camera].slot = 0;
                fetch(camera);
            }
        });
    });
}

void RegionEditor::deleteAllTemplates()
{
    if (!isOpen() || m_busy || m_source != CameraViewScene::SourceTemplate || !m_commands)
        return;
    const Asked a = asked();
    m_dialogs->ask(Text(EditorTexts::DeleteAllTemplatesQuestion), [this, a](bool yes) {
        if (!yes || !stillAsked(a))
            return;
        // Every camera goes back to slot 0, and all pictures are fetched again.
        m_commands->deleteAllTemplates([this](bool) {
            for (Shown &shown : m_shown)
                shown.slot = 0;
            refreshPictures();
        });
    });
}

bool RegionEditor::showFile(const QString &path)
{
    if (!isOpen())
        return false;
    if (m_source == CameraViewScene::SourceTemplate) {
        // "template<slot>.bmp"
        const QString name = QFileInfo(path).completeBaseName();
        bool number = false;
        const int slot = name.mid(int(qstrlen("template"))).toInt(&number);
        if (!name.startsWith(QLatin1String("template")) || !number)
            return false;
        templateChoose(slot);
        return true;
    }
    // Other sources cannot show a chosen file.
    if (m_source != CameraViewScene::SourceOkRecord && m_source != CameraViewScene::SourceNgRecord)
        return false;
    const ImagePickList::Picture picture = ImagePickList::load(path);
    if (picture.gone) {
        m_dialogs->showMessage(Text(ImagePickList::goneText()));
        return false;
    }
    // The all-cameras index is mapped to the last camera; with no cameras the file is refused.
    const int camera = std::min(m_camera, cameraCount() - 1);
    if (camera < 0)
        return false;
    // The record list grows to one entry per camera so the camera's index is valid.
    m_records.resize(cameraCount());
    m_records[camera] = picture.image;
    emit changed();
    return true;
}

bool RegionEditor::showTrialPicture(const QImage &picture)
{
    if (!current() || m_busy || m_ngView || picture.isNull())
        return false;
    // Switching source clears m_records, so the list is resized and filled only after the switch.
    if (m_source != CameraViewScene::SourceNgRecord)
        applySource(CameraViewScene::SourceNgRecord);
    m_records.resize(cameraCount());
    m_records[m_camera] = picture;
    emit changed();
    return true;
}

void RegionEditor::addAsTemplate()
{
    if (!current() || m_busy || !m_commands)
        return;
    // With at most one template allowed, no picture can be added; the user is told.
    if (m_params.maxTemplates <= 1) {
        m_dialogs->showMessage(Text(EngineTexts::MaxTemplatesOne));
        return;
    }
    // Only a latest NG picture is taken in the editing screen.
    if (m_source != CameraViewScene::SourceNgPictures || m_shown[m_camera].count == 0)
        return;
    m_commands->addNgPictureAsTemplate(m_camera, m_step, m_shown[m_camera].slot);
}

void RegionEditor::save(std::function<void(bool saved)> then)
{
    // While a save runs, the call is ignored and `then` is not called.
    if (!isOpen() || m_busy)
        return;
    const QVector<std::shared_ptr<const RegionSave::Request>> pending = requests();
    // With nothing to save, or no commands to save through, `then` gets false at once and no
    // question is asked.
    if (pending.isEmpty() || !m_commands) {
        if (then)
            then(false);
        return;
    }
    const Asked a = asked();
    m_dialogs->ask(RegionEditSession::saveQuestion(), [this, a, then](bool yes) {
        // Only the generation is compared. Any edit, selection change or busy change in the
        // meantime drops the answer, and `then` is not called.
        if (!isOpen() || m_busy || a.generation != m_generation) {
            return;  // the editor changed meanwhile: the answer is about copies no longer shown
        }
        if (!yes) {
            // Answering no throws away every camera's edits.
            discard();
            if (then)
                then(false);
            return;
        }
        // Busy blocks editing until saved() runs. requests() is read again here, so the copies as
        // they are at answer time are saved.
        setBusy(true);
        m_commands->saveRegions(requests(), [this, then](const QVector<RegionSave::Saved> &done) {
            saved(done);
            // `then` gets true once the reply is handled, even if saved() refused a stale camera.
            if (then)
                then(true);
        });
    });
}
