/*
 * Edits a private copy of one camera's detection set, one step at a time, and measures every
 * change against a base set, the running set as it was when the session opened or was last
 * rebased. Each edit calls remember() to push an undo snapshot and ends in kept(), which keeps
 * that snapshot only when something changed; undo and redo swap snapshots. Gestures fold several
 * edits into one undo step. request() packs the edited copy, the base, readable change records
 * (built by changeRecords from describe and changeOf) and the deleted-area list into a save.
 * apply() writes that save into the running set and rebases on the result.
 */
#include "regioneditsession.h"

#include "app/camerainspectionstation.h"
#include "engine/circle.h"
#include "engine/clustomrect.h"
#include "engine/enginetexts.h"
#include "engine/repolygon.h"
#include "engine/templatelibrary.h"
#include "params/parammanager.h"
#include "presenttexts.h"

#include <glog/logging.h>

#include <algorithm>
#include <vector>

namespace {

// A drawn rectangle or circle smaller than this in width or height after clamping is TooSmall; for
// example, a drag from (10,10) to (19,40) gives a width of 10.
constexpr int kMinDrawnSize = 11;
// A free-hand polygon needs at least this many points; it is checked before the general
// three-vertex minimum.
constexpr int kMinFreeHandPoints = 6;

// The signed halves of a packed 32-bit parameter, used by temperature regions; for example,
// 0x0001FFFF gives -1 low and 1 high.
int low16(int32_t v) { return int(int16_t(uint32_t(v) & 0xFFFFu)); }
int high16(int32_t v) { return int(int16_t(uint32_t(v) >> 16)); }
// The two low bytes of a packed parameter, used by spot regions; for example, 0xC832 gives 50 low
// and 200 high.
int lowByte(int32_t v) { return int(uint32_t(v) & 0xFFu); }
int highByte(int32_t v) { return int((uint32_t(v) >> 8) & 0xFFu); }

// One region's three raw parameter values, as stored in paramA, paramB and paramC.
struct Params {
    int32_t a, b, c;
};

// Fills each function's text in its own argument order: defect takes B, A, C; temperature takes
// the low halves of B, C, A and then their high halves. Ignore and angle correction have only
// their label.
QString describe(int function, const Params &p)
{
    switch (function) {
    case DetectionSet::FnDefect: return Text(PresentTexts::DescribeDefect).arg(p.b).arg(p.a).arg(p.c);
    case DetectionSet::FnSpot:
        return Text(PresentTexts::DescribeSpot).arg(lowByte(p.a)).arg(highByte(p.a)).arg(p.b).arg(p.c);
    case DetectionSet::FnPosition: return Text(PresentTexts::DescribePosition).arg(p.b).arg(p.c).arg(p.a);
    case DetectionSet::FnTemperature:
        return Text(PresentTexts::DescribeTemperature)
            .arg(low16(p.b))
            .arg(low16(p.c))
            .arg(low16(p.a))
            .arg(high16(p.b))
            .arg(high16(p.c))
            .arg(high16(p.a));
    case DetectionSet::FnIgnore:
    case DetectionSet::FnAngleCorrection: return EngineTexts::functionLabel(function, screenLanguage());
    default:
        return Text(PresentTexts::DescribeOther).arg(EngineTexts::functionLabel(function, screenLanguage())).arg(p.a).arg(p.b).arg(p.c);
    }
}

// Empty when the value did not change, so only changed values get a phrase.
QString phrase(const LangText &text, int from, int to)
{
    return from == to ? QString() : Text(text).arg(from).arg(to);
}

// The change text of function for the parameters o -> n; empty when no phrase applies.
QString changeOf(int function, const Params &o, const Params &n, bool *anyPhrase)
{
    // Phrases are listed in the same order as the function's change text takes them. Ignore
    // reports nothing, and angle correction reports only its label; both set anyPhrase false, so
    // only a shape or function change records them.
    QStringList parts;
    switch (function) {
    case DetectionSet::FnDefect:
        parts << phrase(PresentTexts::PhraseSensitivity, o.b, n.b) << phrase(PresentTexts::PhraseArea, o.c, n.c)
              << phrase(PresentTexts::PhraseMinSize, o.a, n.a);
        break;
    case DetectionSet::FnSpot:
        parts << phrase(PresentTexts::PhraseMinGrey, lowByte(o.a), lowByte(n.a))
              << phrase(PresentTexts::PhraseMaxGrey, highByte(o.a), highByte(n.a))
              << phrase(PresentTexts::PhraseMinArea, o.b, n.b) << phrase(PresentTexts::PhraseMaxArea, o.c, n.c);
        break;
    case DetectionSet::FnPosition:
        parts << phrase(PresentTexts::PhraseSearchSpeed, o.b, n.b) << phrase(PresentTexts::PhraseAccuracy, o.c, n.c)
              << phrase(PresentTexts::PhraseLeastMatch, o.a, n.a);
        break;
    case DetectionSet::FnTemperature:
        parts << phrase(PresentTexts::PhraseLowAlarm, low16(o.b), low16(n.b))
              << phrase(PresentTexts::PhraseHighAlarm, low16(o.c), low16(n.c))
              << phrase(PresentTexts::PhraseEmissivity, low16(o.a), low16(n.a))
              << phrase(PresentTexts::PhraseTemperatureType, high16(o.b), high16(n.b))
              << phrase(PresentTexts::PhraseReflection, high16(o.c), high16(n.c))
              << phrase(PresentTexts::PhraseCompensation, high16(o.a), high16(n.a));
        break;
    case DetectionSet::FnIgnore:
        *anyPhrase = false;
        return QString();
    case DetectionSet::FnAngleCorrection:
        *anyPhrase = false;
        return EngineTexts::functionLabel(function, screenLanguage());
    default:
        parts << phrase(PresentTexts::PhraseParamA, o.a, n.a) << phrase(PresentTexts::PhraseParamB, o.b, n.b)
              << phrase(PresentTexts::PhraseParamC, o.c, n.c);
        break;
    }
    *anyPhrase = std::any_of(parts.begin(), parts.end(), [](const QString &s) { return !s.isEmpty(); });
    QString text;
    switch (function) {
    case DetectionSet::FnDefect: text = Text(PresentTexts::ChangeDefect); break;
    case DetectionSet::FnSpot: text = Text(PresentTexts::ChangeSpot); break;
    case DetectionSet::FnPosition: text = Text(PresentTexts::ChangePosition); break;
    case DetectionSet::FnTemperature: text = Text(PresentTexts::ChangeTemperature); break;
    default: text = Text(PresentTexts::ChangeOther).arg(EngineTexts::functionLabel(function, screenLanguage())); break;
    }
    // QString::arg fills the lowest-numbered placeholder left, so each part, empty or not, takes
    // its slot in list order.
    for (const QString &part : parts)
        text = text.arg(part);
    return text;
}

} // namespace

namespace {
// A fresh set with the same camera index, filled by copyFrom; sessions compare their edits against
// it.
std::shared_ptr<const DetectionSet> copyOf(const DetectionSet &set)
{
    auto copy = std::make_shared<DetectionSet>(set.cameraIndex);
    copy->copyFrom(set);
    return copy;
}
} // namespace

// The base is a copy taken now, and m_running keeps the live set that apply() writes into. Only
// this constructor sets m_running; sessions built on a shared base get an empty result from
// apply().
RegionEditSession::RegionEditSession(DetectionSet &running, int step, QSize frame, const SysParam &params,
                                     bool thermal)
    : RegionEditSession(copyOf(running), step, frame, params, thermal)
{
    m_running = &running;
}

// The step is clamped into 0..kSteps-1. The edit copy has every selection cleared, so no region
// starts selected whatever the base held.
RegionEditSession::RegionEditSession(std::shared_ptr<const DetectionSet> base, int step, QSize frame,
                                     const SysParam &params, bool thermal)
    : m_base(std::move(base)), m_edit(std::make_unique<DetectionSet>(m_base->cameraIndex)),
      m_step(std::clamp(step, 0, DetectionSet::kSteps - 1)), m_frame(frame), m_params(params), m_thermal(thermal)
{
    m_edit->copyFrom(*m_base);
    for (auto &stepRois : m_edit->rois)
        for (auto &shape : stepRois)
            shape->setSelected(false);
}

RegionEditSession::~RegionEditSession() = default;

// --- undo ----------------------------------------------------------------------------------

RegionEditSession::Snapshot RegionEditSession::snapshot() const
{
    // Masks are shared, not duplicated, to keep snapshots cheap. The deleted-area count is stored
    // so restore can trim that list back.
    Snapshot shot;
    shot.set = std::make_unique<DetectionSet>(m_edit->cameraIndex);
    shot.set->copyFrom(*m_edit, DetectionSet::MaskCopy::Share);
    shot.ignoreClears = m_ignoreClears.size();
    return shot;
}

// The deleted-area list is cut back to its length at the snapshot and never lengthened.
void RegionEditSession::restore(Snapshot &from)
{
    m_edit->copyFrom(*from.set, DetectionSet::MaskCopy::Share);
    m_ignoreClears.resize(std::min(from.ignoreClears, int(m_ignoreClears.size())));
}

// Runs before every change. Inside a gesture only the first change that is kept pushes a snapshot.
// Past kUndoDepth the oldest snapshot goes. m_remembered tells kept() whether this call pushed
// one.
void RegionEditSession::remember()
{
    m_remembered = false;
    if (m_gesture > 0 && m_gestureKept)
        return;
    m_undo.push_back(snapshot());
    if (int(m_undo.size()) > kUndoDepth)
        m_undo.erase(m_undo.begin());
    m_remembered = true;
    if (m_gesture > 0)
        m_gestureKept = true;
}

// Done empties redo. Any other result pops the snapshot this change pushed, and inside a gesture
// lets the next change push again. The result passes through, so callers write return kept(...).
RegionEditSession::Result RegionEditSession::kept(Result r)
{
    if (r == Result::Done) {
        m_redo.clear();
    } else if (m_remembered) {
        // Nothing changed: the snapshot taken for this change goes again.
        m_undo.pop_back();
        if (m_gesture > 0)
            m_gestureKept = false;
    }
    m_remembered = false;
    return r;
}

// Gestures nest through a counter. Only the outermost begin resets m_gestureKept, so moveAll
// inside a held slider joins the outer undo step.
void RegionEditSession::beginGesture()
{
    if (m_gesture++ == 0)
        m_gestureKept = false;
}

// Unmatched ends are ignored, so the counter never goes below zero.
void RegionEditSession::endGesture()
{
    if (m_gesture > 0)
        --m_gesture;
}

// The present state goes to redo before the restore, so redo can return to it.
bool RegionEditSession::undo()
{
    if (m_undo.empty())
        return false;
    Snapshot now = snapshot();
    restore(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back(std::move(now));
    return true;
}

bool RegionEditSession::redo()
{
    if (m_redo.empty())
        return false;
    Snapshot now = snapshot();
    restore(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back(std::move(now));
    return true;
}

// Only the kept flag is reset; a gesture under way keeps its count.
void RegionEditSession::clearHistory()
{
    m_undo.clear();
    m_redo.clear();
    m_gestureKept = false;
}

// Deselects on the old step first, so that step's last selection stays in lastSelected.
void RegionEditSession::setStep(int step)
{
    deselect();
    m_step = std::clamp(step, 0, DetectionSet::kSteps - 1);
}

int RegionEditSession::selected() const
{
    return m_edit->selectedIndex(m_step);
}

bool RegionEditSession::select(int k)
{
    if (k < 0 || k >= regionCount())
        return false;
    for (auto &shape : m_edit->rois[m_step])
        shape->setSelected(false);
    m_edit->rois[m_step][size_t(k)]->setSelected(true);
    // Records the index so selectAt starts its search from it.
    m_edit->lastSelected[m_step] = k;
    return true;
}

// The index stays in lastSelected, so the next tap starts its search from the area just selected.
void RegionEditSession::deselect()
{
    const int k = selected();
    if (k >= 0)
        m_edit->lastSelected[m_step] = k;
    for (auto &shape : m_edit->rois[m_step])
        shape->setSelected(false);
}

int RegionEditSession::selectNext()
{
    return m_edit->selectNext(m_step);
}

// The search starts at the last selected area and wraps, so where areas overlap that one wins;
// with 4 areas and 2 last selected, the order is 2, 3, 0, 1. On a miss nothing stays selected and
// -1 is returned.
int RegionEditSession::selectAt(const QPoint &p)
{
    const int n = regionCount();
    if (n == 0)
        return -1;
    // lastSelected can be -1, which becomes 0.
    const int start = std::max(0, m_edit->lastSelected[m_step]);
    deselect();
    for (int i = 0; i < n; ++i) {
        const int k = (start + i) % n;
        ROIInterface *shape = m_edit->roi(m_step, k);
        // Handles answer only while selected: ask with the shape selected.
        shape->setSelected(true);
        int code = -1;
        const bool hit = shape->hitBody(p) || shape->hitHandle(p, code);
        shape->setSelected(false);
        if (hit) {
            select(k);
            return k;
        }
    }
    return -1;
}

// A polygon has each vertex clamped into the frame. Other shapes clamp their bounding rectangle,
// moved back whole when keepSize is set, and otherwise cut. The region's bounds and mask are
// rebuilt afterwards.
void RegionEditSession::clampToImage(int k, bool keepSize)
{
    ROIInterface *shape = m_edit->roi(m_step, k);
    if (!shape)
        return;
    const int W = m_frame.width();
    const int H = m_frame.height();
    if (shape->shapeType() == ROIInterface::PolygonType) {
        auto *polygon = static_cast<RePolygon *>(shape);
        for (QPoint &v : polygon->points)
            v = QPoint(ROIInterface::clampCoord(v.x(), W), ROIInterface::clampCoord(v.y(), H));
    } else {
        QRect bounds(shape->topLeft(), shape->bottomRight());
        ROIInterface::clampRect(bounds, W, H, keepSize);
        shape->setCoords(bounds.left(), bounds.top(), bounds.right(), bounds.bottom());
    }
    shape->updateBounds();
    m_edit->rebuildMask(m_step, k);
}

RegionEditSession::Result RegionEditSession::drawRectangle(const QPoint &from, const QPoint &to)
{
    return drawCircleOrRect(from, to, ROIInterface::RectangleType);
}

RegionEditSession::Result RegionEditSession::drawCircle(const QPoint &from, const QPoint &to)
{
    return drawCircleOrRect(from, to, ROIInterface::CircleType);
}

RegionEditSession::Result RegionEditSession::drawCircleOrRect(const QPoint &from, const QPoint &to, int type)
{
    // Pushed before the checks; every refusal ends in kept(), which drops the snapshot again.
    remember();
    const int W = m_frame.width();
    const int H = m_frame.height();
    // Both corners are clamped and then normalized, so a drag toward the top left gives the same
    // rectangle.
    const QRect rect = QRect(QPoint(ROIInterface::clampCoord(from.x(), W), ROIInterface::clampCoord(from.y(), H)),
                             QPoint(ROIInterface::clampCoord(to.x(), W), ROIInterface::clampCoord(to.y(), H)))
                           .normalized();
    if (rect.width() < kMinDrawnSize || rect.height() < kMinDrawnSize)
        return kept(Result::TooSmall);
    // The size check comes first, so a tiny drawing on a full step reports TooSmall.
    if (regionCount() >= DetectionSet::kMaxRois)
        return kept(Result::RefusedFull);
    ROIInterface *shape = ROIInterface::create(type);
    shape->setCoords(rect.left(), rect.top(), rect.right(), rect.bottom());
    shape->updateBounds();
    // Any addShape result other than Added is reported as RefusedFull.
    return kept(m_edit->addShape(m_step, shape, m_params, m_thermal) == DetectionSet::Added ? Result::Done
                                                                                       : Result::RefusedFull);
}

// Checks run in order: full, free-hand point count, then three vertices. Vertices past
// kMaxPolygonVertices are dropped before clamping. Five free-hand points give TooSmall; two tapped
// points give TooFew. addPolygon results other than Added and RefusedFull become TooFew.
RegionEditSession::Result RegionEditSession::drawPolygon(const QVector<QPoint> &vertices, bool freeHand)
{
    remember();
    if (regionCount() >= DetectionSet::kMaxRois)
        return kept(Result::RefusedFull);
    if (freeHand && vertices.size() < kMinFreeHandPoints)
        return kept(Result::TooSmall);
    if (vertices.size() < 3)
        return kept(Result::TooFew);
    QVector<QPoint> clamped;
    clamped.reserve(std::min(vertices.size(), DetectionSet::kMaxPolygonVertices));
    for (const QPoint &v : vertices.mid(0, DetectionSet::kMaxPolygonVertices))
        clamped << QPoint(ROIInterface::clampCoord(v.x(), m_frame.width()),
                          ROIInterface::clampCoord(v.y(), m_frame.height()));
    switch (m_edit->addPolygon(m_step, clamped, m_params, m_thermal)) {
    case DetectionSet::Added: return kept(Result::Done);
    case DetectionSet::RefusedFull: return kept(Result::RefusedFull);
    default: return kept(Result::TooFew);
    }
}

RegionEditSession::Result RegionEditSession::copySelectedTo(const QPoint &p)
{
    remember();
    if (regionCount() >= DetectionSet::kMaxRois)
        return kept(Result::RefusedFull);
    if (regionCount() == 0)
        return kept(Result::NoSelection);
    // The copy is appended, so it is the last region, and it is clamped at its own size.
    const DetectionSet::AddResult added = m_edit->copyArea(m_step, p, m_frame.width(), m_frame.height());
    if (added == DetectionSet::RefusedFull)
        return kept(Result::RefusedFull);
    if (added != DetectionSet::Added)
        return kept(Result::NoSelection);
    clampToImage(regionCount() - 1, true);
    return kept(Result::Done);
}

RegionEditSession::Result RegionEditSession::moveSelected(int dx, int dy)
{
    remember();
    const int k = selected();
    if (k < 0)
        return kept(Result::NoSelection);
    ROIInterface *shape = m_edit->roi(m_step, k);
    // The move is limited so that the whole area stays inside the image, at its size. A
    // polygon's rectangle ends one short of its outermost vertices.
    QRect target = QRect(shape->topLeft(), shape->bottomRight());
    if (shape->shapeType() == ROIInterface::PolygonType)
        target.adjust(0, 0, 1, 1);
    target.translate(dx, dy);
    ROIInterface::clampRect(target, m_frame.width(), m_frame.height(), true);
    // The move is how far the clamp allowed. At the left edge with dx = -1, the target is pushed
    // back to x = 0 and the delta is 0.
    const QPoint delta = target.topLeft() - shape->topLeft();
    shape->moveBy(delta.x(), delta.y(), m_frame.width(), m_frame.height());
    clampToImage(k, true);
    return kept(Result::Done);
}

// Each area is selected and moved in turn inside one gesture, so the whole move is one undo step.
// The prior selection is restored, and Done is returned even for an empty step.
RegionEditSession::Result RegionEditSession::moveAll(int dx, int dy)
{
    const int keep = selected();
    beginGesture();
    for (int k = 0; k < regionCount(); ++k) {
        select(k);
        moveSelected(dx, dy);
    }
    endGesture();
    if (keep >= 0)
        select(keep);
    else
        deselect();
    return Result::Done;
}

RegionEditSession::Result RegionEditSession::resizeSelected(int handle, const QPoint &from, const QPoint &to)
{
    remember();
    const int k = selected();
    if (k < 0)
        return kept(Result::NoSelection);
    // Only the dragged point is clamped. The clamp after the drag does not keep the size, so an
    // area pushed past the edge is cut.
    const QPoint clampedTo(ROIInterface::clampCoord(to.x(), m_frame.width()),
                           ROIInterface::clampCoord(to.y(), m_frame.height()));
    m_edit->roi(m_step, k)->dragHandle(handle, from, clampedTo);
    clampToImage(k, false);
    return kept(Result::Done);
}

RegionEditSession::Result RegionEditSession::nudgeSelected(int part, int button)
{
    remember();
    const int k = selected();
    if (k < 0)
        return kept(Result::NoSelection);
    m_edit->nudgeRoi(m_step, k, part, button, m_frame.width(), m_frame.height());
    clampToImage(k, false);
    return kept(Result::Done);
}

RegionEditSession::Result RegionEditSession::deleteSelected()
{
    remember();
    const int k = selected();
    if (k < 0)
        return kept(Result::NoSelection);
    const ROIInterface *shape = m_edit->roi(m_step, k);
    // The deleted area's bounding rectangle is recorded with its step; request() hands the list on
    // with the save. deleteAll records an empty rectangle for its step.
    m_ignoreClears.append({m_step, QRect(shape->topLeft(), shape->bottomRight())});
    m_edit->deleteRoi(m_step, k, nullptr);
    return kept(Result::Done);
}

void RegionEditSession::deleteAll()
{
    remember();
    m_ignoreClears.append({m_step, QRect()});
    m_edit->deleteAll(m_step, nullptr);
    kept(Result::Done);
}

int RegionEditSession::changeFunction()
{
    // The selection is checked before remember(), so nothing is pushed when there is none; returns
    // the new function, or -1.
    const int k = selected();
    if (k < 0)
        return -1;
    remember();
    const int f = m_edit->changeFunction(m_step, k, m_params, m_thermal);
    kept(Result::Done);
    return f;
}

RegionEditSession::Result RegionEditSession::setParam(int which, int value, bool highHalf)
{
    remember();
    const int k = selected();
    if (k < 0)
        return kept(Result::NoSelection);
    // Only ParamA to ParamC are accepted; anything else is Refused.
    if (which < DetectionSet::ParamA || which > DetectionSet::ParamC)
        return kept(Result::Refused);
    m_edit->setParam(m_step, k, which, value, highHalf);
    return kept(Result::Done);
}

RegionEditSession::Result RegionEditSession::setOutput(int value)
{
    remember();
    const int k = selected();
    if (k < 0)
        return kept(Result::NoSelection);
    return kept(m_edit->setOutputNo(m_step, k, value) ? Result::Done : Result::Refused);
}

bool RegionEditSession::isDirty() const
{
    // A save can still be wanted when the sets are equal: request() also goes ahead while deleted
    // areas are recorded.
    return !m_edit->equals(*m_base);
}

QString RegionEditSession::saveQuestion()
{
    return Text(PresentTexts::SaveRegionsQuestion);
}

// For each step, indices run over the longer region list. Indices past the old count are added,
// indices past the new count are deleted, and the rest get a line only when the shape, the
// function or a value changed. With 2 old regions and 3 new, index 2 is reported as added region
// 3.
QStringList RegionEditSession::changeRecords(const DetectionSet &old, const DetectionSet &now, int machineType)
{
    QStringList lines;
    for (int s = 0; s < DetectionSet::kSteps; ++s) {
        const QString prefix =
            Text(PresentTexts::RegionRecordPrefix).arg(now.cameraIndex + 1).arg(PresentTexts::stepName(s, machineType));
        const int before = int(old.rois[s].size());
        const int after = int(now.rois[s].size());
        for (int k = 0; k < std::max(before, after); ++k) {
            const Params o{old.paramA[s][k], old.paramB[s][k], old.paramC[s][k]};
            const Params n{now.paramA[s][k], now.paramB[s][k], now.paramC[s][k]};
            if (k >= before) {
                lines << prefix + Text(PresentTexts::RegionAdded)
                                      .arg(now.roi(s, k)->shapeName(screenLanguage()))
                                      .arg(k + 1)
                                      .arg(describe(now.function[s][k], n));
                continue;
            }
            if (k >= after) {
                lines << prefix + Text(PresentTexts::RegionDeleted)
                                      .arg(old.roi(s, k)->shapeName(screenLanguage()))
                                      .arg(k + 1)
                                      .arg(describe(old.function[s][k], o));
                continue;
            }
            const bool shapeChanged = !old.roi(s, k)->sameAs(*now.roi(s, k));
            const bool functionChanged = old.function[s][k] != now.function[s][k];
            bool anyPhrase = false;
            const QString change = changeOf(now.function[s][k], o, n, &anyPhrase);
            if (!shapeChanged && !functionChanged && !anyPhrase)
                continue;
            // When the function changed, the line names the old function; otherwise it uses the
            // plain function text.
            const QString function =
                functionChanged ? Text(PresentTexts::FunctionFrom) + EngineTexts::functionLabel(old.function[s][k], screenLanguage()) +
                                      Text(PresentTexts::FunctionTo)
                                : Text(PresentTexts::FunctionIs);
            lines << prefix + Text(PresentTexts::RegionChanged)
                                  .arg(now.roi(s, k)->shapeName(screenLanguage()))
                                  .arg(k + 1)
                                  .arg(function, change,
                                       shapeChanged ? Text(PresentTexts::PositionModified) : QString());
        }
    }
    return lines;
}

RegionEditSession::ApplyServices RegionEditSession::servicesFor(const CameraInspectionStation &station,
                                                                std::function<void(const RetrainRequest &)> retrain)
{
    // Collects the station's parameter database, its templates and its after-save step, together
    // with the given retrain callback.
    ApplyServices services;
    services.db = station.paramDb();
    services.pictures = station.templates();
    services.retrain = std::move(retrain);
    services.afterSave = station.afterParamSave();
    return services;
}

std::shared_ptr<RegionSave::Request> RegionEditSession::request() const
{
    // Null when there is nothing to save. The edited set is a full new copy made by copyFrom, so
    // edits made later do not reach it, and base is the set the edits were measured against.
    if (!isDirty() && m_ignoreClears.isEmpty())
        return nullptr;
    auto r = std::make_shared<RegionSave::Request>();
    r->camera = camera();
    r->base = m_base;
    auto edited = std::make_shared<DetectionSet>(m_edit->cameraIndex);
    edited->copyFrom(*m_edit);
    r->edited = std::move(edited);
    r->records = changeRecords(*m_base, *m_edit, m_params.machineType);
    r->ignoreClears = m_ignoreClears;
    return r;
}

void RegionEditSession::rebase(std::shared_ptr<const DetectionSet> running, bool takeIt)
{
    // A null set is ignored. The new base clears the deleted-area list and the history. With
    // takeIt the edits are replaced by the new base and the selected index is selected again if it
    // still exists; without it the edits stay and are measured against the new base.
    if (!running)
        return;
    m_base = std::move(running);
    m_ignoreClears.clear();
    clearHistory();
    if (takeIt) {
        const int keep = selected();
        m_edit->copyFrom(*m_base);
        for (auto &stepRois : m_edit->rois)
            for (auto &shape : stepRois)
                shape->setSelected(false);
        select(keep);
    }
}

RegionEditSession::ApplyResult RegionEditSession::apply(const ApplyServices &services)
{
    ApplyResult r;
    // Empty when the session has no running set or nothing to save.
    if (!m_running)
        return r;
    const std::shared_ptr<RegionSave::Request> req = request();
    if (!req)
        return r;
    const RegionSave::Outcome done = RegionSave::apply(*m_running, *req, m_params, services);
    r.applied = done.applied;
    r.saved = done.saved;
    // Change records are returned only when the save was applied.
    if (done.applied)
        r.records = req->records;
    // Unless the outcome is stale, the session rebases on a fresh copy of the running set and
    // takes it over when copiedSteps is set.
    if (!done.stale)
        rebase(copyOf(*m_running), done.copiedSteps);
    return r;
}

// The edits go back to the base with every selection cleared; the deleted-area list and the
// history go too.
void RegionEditSession::discard()
{
    m_edit->copyFrom(*m_base);
    for (auto &stepRois : m_edit->rois)
        for (auto &shape : stepRois)
            shape->setSelected(false);
    m_ignoreClears.clear();
    clearHistory();
}
