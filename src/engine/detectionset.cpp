/*
 * Keeps one camera's detection regions for each step in memory and mirrors them to a name/value
 * table in an SQL database. load rebuilds every step from that table: it inserts a zero-count row
 * where the step row is missing and makes a default rectangle where a region row is missing. save
 * writes the rows back inside a transaction and deletes region rows past the current count. Fixed
 * arrays indexed [step][region] hold the parameters, function codes and shape types, while rois
 * owns the shapes and masks holds the cv::Mat built from each shape. Every editing operation keeps
 * these together and keeps roiCount equal to the shape count, and SysParam flags decide through
 * functionEnabled which function codes may be chosen.
 */
#include "detectionset.h"

#include "circle.h"
#include "enginetexts.h"
#include "params/sysparam.h"
#include "repolygon.h"
#include "templatelibrary.h"

#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <glog/logging.h>

#include <algorithm>

// lastSelected of -1 means no region is remembered for that step; copyArea and deleteRoi test for
// it.
DetectionSet::DetectionSet(int index) : cameraIndex(index)
{
    std::fill(std::begin(lastSelected), std::end(lastSelected), -1);
}

DetectionSet::~DetectionSet() = default;

// Bounds k against the live shape vector, not against roiCount, so an index is valid only if a
// shape object exists there.
bool DetectionSet::validIndex(int step, int k) const
{
    return step >= 0 && step < kSteps && k >= 0 && k < int(rois[step].size());
}

ROIInterface *DetectionSet::roi(int step, int k) const
{
    return validIndex(step, k) ? rois[step][size_t(k)].get() : nullptr;
}

// Reports the first shape whose selected flag is set, or -1 when none is selected or the step is
// out of range.
int DetectionSet::selectedIndex(int step) const
{
    if (step < 0 || step >= kSteps)
        return -1;
    for (size_t k = 0; k < rois[step].size(); ++k)
        if (rois[step][k]->isSelected())
            return int(k);
    return -1;
}

// Assigns a fresh Mat rather than writing into the old one, so masks shared by a MaskCopy::Share
// copy keep their pixels.
void DetectionSet::rebuildMask(int step, int k)
{
    if (validIndex(step, k))
        masks[step][k] = rois[step][size_t(k)]->makeMask();
}

// ---------------------------------------------------------------------------------------------
// Database

QString DetectionSet::detectRowText(int step) const
{
    // Produces the count followed by the eight reserved values, space separated, for example "2 0
    // 0 0 0 0 0 0 0" for a step with two regions.
    QString text = QString::number(roiCount[step]);
    for (int i = 0; i < 8; ++i)
        text += QLatin1Char(' ') + QString::number(stepReserved[step][i]);
    return text;
}

QString DetectionSet::roiRowText(int step, int k) const
{
    const ROIInterface *shape = roi(step, k);
    // The six numbers end with a space, and the shape's own text is appended after it. A missing
    // shape leaves only the numbers, which load then reads with no point data.
    return QStringLiteral("%1 %2 %3 %4 %5 %6 ")
               .arg(paramA[step][k])
               .arg(paramB[step][k])
               .arg(paramC[step][k])
               .arg(function[step][k])
               .arg(shapeType[step][k])
               .arg(outputNo[k]) +
           (shape ? shape->toText() : QString());
}

// Returns false both on a failed query (logged) and when no row has that name, so callers cannot
// tell the two apart. A null value only tests whether the row exists.
static bool selectValue(QSqlQuery &q, const QString &table, const QString &name, QString *value)
{
    q.prepare(QStringLiteral("select value from %1 where name=?").arg(table));
    q.addBindValue(name);
    if (!q.exec()) {
        LOG(WARNING) << "cannot read " << table.toStdString() << ": "
                     << q.lastError().text().toStdString();
        return false;
    }
    if (!q.next())
        return false;
    if (value)
        *value = q.value(0).toString();
    return true;
}

// Replaces every step with what the table holds. Shapes and masks are cleared first, and the
// method returns true once the table exists, even if single rows were missing or unreadable.
bool DetectionSet::load(QSqlDatabase db, int width, int height, QStringList *warnings, int language)
{
    const QString table = tableName();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("create table if not exists %1(name varchar(64), value varchar(1024))")
                    .arg(table))) {
        LOG(ERROR) << "table " << table.toStdString() << ": " << q.lastError().text().toStdString();
        return false;
    }
    for (int s = 0; s < kSteps; ++s) {
        rois[s].clear();
        for (cv::Mat &m : masks[s])
            m.release();
        lastSelected[s] = -1;

        const QString detectName = QStringLiteral("detect%1").arg(s);
        QString value;
        // A missing step row is created with count 0, so the next load finds it; an insert failure
        // is only logged.
        if (!selectValue(q, table, detectName, &value)) {
            q.prepare(QStringLiteral("insert into %1 values(?, ?)").arg(table));
            q.addBindValue(detectName);
            q.addBindValue(QStringLiteral("0"));
            if (!q.exec())
                LOG(WARNING) << "cannot insert " << detectName.toStdString();
            roiCount[s] = 0;
        } else {
            QTextStream in(&value);
            // Reads up to nine integers in order: the count, then the eight reserved values. The
            // loop stops at the first value that fails to parse, so earlier values are kept and
            // later targets keep whatever they held before.
            int32_t *targets[9] = {&roiCount[s]};
            for (int i = 0; i < 8; ++i)
                targets[i + 1] = &stepReserved[s][i];
            for (int32_t *target : targets) {
                int v = 0;
                in >> v;
                if (in.status() != QTextStream::Ok)
                    break;
                *target = v;
            }
        }
        // A count outside 0..kMaxRois is treated as a damaged table: the step is loaded empty and,
        // if asked, the operator is warned in the given language.
        if (roiCount[s] > kMaxRois || roiCount[s] < 0) {
            LOG(WARNING) << table.toStdString() << " step " << s << ": bad region count "
                         << roiCount[s];
            if (warnings)
                warnings->append(Text(EngineTexts::CameraParamFileError, language));
            roiCount[s] = 0;
        }

        for (int k = 0; k < roiCount[s]; ++k) {
            QString row;
            ROIInterface *shape = nullptr;
            if (selectValue(q, table, QStringLiteral("ROI%1-%2").arg(s).arg(k), &row)) {
                QTextStream in(&row);
                int a = 0, b = 0, c = 0, f = 0, type = 0, out = 0, points = 0;
                in >> a >> b >> c >> f >> type >> out >> points;
                paramA[s][k] = a;
                paramB[s][k] = b;
                paramC[s][k] = c;
                function[s][k] = f;
                shapeType[s][k] = type;
                // outputNo has one entry per region index shared by all steps, so each step's row
                // overwrites it; the value from the highest step holding region k remains. Values
                // outside 0..8 become 0.
                outputNo[k] = (out > 8 || out < 0) ? 0 : out;
                shape = ROIInterface::create(type);
                QJsonObject context;
                context.insert(QStringLiteral("width"), width);
                context.insert(QStringLiteral("height"), height);
                context.insert(QStringLiteral("pointCount"), points);
                shape->readText(in, context);
                shape->updateBounds();
            } else {
                // A region row missing from the table becomes a defect rectangle from (50,50) to
                // (100,100) with A=3, B=25, C=100, so the count read above still holds.
                paramA[s][k] = 3;
                paramB[s][k] = 25;
                paramC[s][k] = 100;
                function[s][k] = FnDefect;
                shapeType[s][k] = ROIInterface::RectangleType;
                outputNo[k] = 0;
                shape = ROIInterface::create(ROIInterface::RectangleType);
                shape->setCoords(50, 50, 100, 100);
            }
            rois[s].emplace_back(shape);
            masks[s][k] = shape->makeMask();
        }
    }
    return true;
}

// Writes each step row and each region row, updating a row that exists or inserting a new one. The
// result is false if any write or delete failed or the commit failed.
bool DetectionSet::save(QSqlDatabase db) const
{
    const QString table = tableName();
    QSqlQuery q(db);
    q.exec(QStringLiteral("create table if not exists %1(name varchar(64), value varchar(1024))")
               .arg(table));
    // If the driver starts no transaction, each statement is committed on its own and no commit or
    // rollback is attempted.
    const bool transaction = db.transaction();
    bool ok = true;
    auto upsert = [&](const QString &name, const QString &value) {
        if (selectValue(q, table, name, nullptr)) {
            q.prepare(QStringLiteral("update %1 set value=? where name=?").arg(table));
            q.addBindValue(value);
            q.addBindValue(name);
        } else {
            q.prepare(QStringLiteral("insert into %1 values(?, ?)").arg(table));
            q.addBindValue(name);
            q.addBindValue(value);
        }
        if (!q.exec()) {
            LOG(ERROR) << "cannot write " << table.toStdString() << " " << name.toStdString()
                       << ": " << q.lastError().text().toStdString();
            ok = false;
        }
    };
    for (int s = 0; s < kSteps; ++s) {
        upsert(QStringLiteral("detect%1").arg(s), detectRowText(s));
        // Writes no more rows than there are real shapes, even if roiCount is larger.
        const int count = std::min(int(rois[s].size()), roiCount[s]);
        for (int k = 0; k < count; ++k)
            upsert(QStringLiteral("ROI%1-%2").arg(s).arg(k), roiRowText(s, k));
        // Deletes region rows from the current count up to kMaxRois-1, so rows left from a larger
        // earlier set do not come back on load. For example, 3 regions remove ROIs-3 to ROIs-49
        // when kMaxRois is 50.
        for (int k = std::max(count, 0); k < kMaxRois; ++k) {
            q.prepare(QStringLiteral("delete from %1 where name=?").arg(table));
            q.addBindValue(QStringLiteral("ROI%1-%2").arg(s).arg(k));
            if (!q.exec())
                ok = false;
        }
    }
    // On a failed commit the transaction is rolled back and false is returned, whatever ok held.
    if (transaction && !db.commit()) {
        LOG(ERROR) << "cannot commit " << table.toStdString();
        db.rollback();
        return false;
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Copy and compare

void DetectionSet::copyFrom(const DetectionSet &other, MaskCopy maskCopy)
{
    // Self-copy would clear rois before cloning from them, so it is skipped.
    if (&other == this)
        return;
    cameraIndex = other.cameraIndex;
    std::copy(std::begin(other.roiCount), std::end(other.roiCount), std::begin(roiCount));
    std::copy(&other.paramA[0][0], &other.paramA[0][0] + kSteps * kMaxRois, &paramA[0][0]);
    std::copy(&other.paramB[0][0], &other.paramB[0][0] + kSteps * kMaxRois, &paramB[0][0]);
    std::copy(&other.paramC[0][0], &other.paramC[0][0] + kSteps * kMaxRois, &paramC[0][0]);
    std::copy(&other.function[0][0], &other.function[0][0] + kSteps * kMaxRois, &function[0][0]);
    std::copy(&other.shapeType[0][0], &other.shapeType[0][0] + kSteps * kMaxRois,
              &shapeType[0][0]);
    std::copy(std::begin(other.outputNo), std::end(other.outputNo), std::begin(outputNo));
    std::copy(&other.stepReserved[0][0], &other.stepReserved[0][0] + kSteps * 8,
              &stepReserved[0][0]);
    std::copy(std::begin(other.lastSelected), std::end(other.lastSelected),
              std::begin(lastSelected));
    for (int s = 0; s < kSteps; ++s) {
        rois[s].clear();
        for (const auto &shape : other.rois[s]) {
            ROIInterface *copy = shape->clone();
            copy->setSelected(shape->isSelected());
            rois[s].emplace_back(copy);
        }
        // With Share the Mat header is copied and the pixel buffer is reference-counted by OpenCV,
        // so both sets point at the same pixels. Clone makes a deep copy, and an empty source
        // gives an empty Mat.
        for (int k = 0; k < kMaxRois; ++k)
            masks[s][k] = other.masks[s][k].empty()       ? cv::Mat()
                          : maskCopy == MaskCopy::Share ? other.masks[s][k]
                                                        : other.masks[s][k].clone();
    }
}

// Compares the camera index, all parameter arrays, region counts and each shape through sameAs.
// Masks, lastSelected and selection flags are not compared.
bool DetectionSet::equals(const DetectionSet &other) const
{
    auto same = [](const int32_t *a, const int32_t *b, int n) { return std::equal(a, a + n, b); };
    if (cameraIndex != other.cameraIndex || !same(roiCount, other.roiCount, kSteps) ||
        !same(&paramA[0][0], &other.paramA[0][0], kSteps * kMaxRois) ||
        !same(&paramB[0][0], &other.paramB[0][0], kSteps * kMaxRois) ||
        !same(&paramC[0][0], &other.paramC[0][0], kSteps * kMaxRois) ||
        !same(&function[0][0], &other.function[0][0], kSteps * kMaxRois) ||
        !same(&shapeType[0][0], &other.shapeType[0][0], kSteps * kMaxRois) ||
        !same(outputNo, other.outputNo, kMaxRois) ||
        !same(&stepReserved[0][0], &other.stepReserved[0][0], kSteps * 8))
        return false;
    for (int s = 0; s < kSteps; ++s) {
        if (rois[s].size() != other.rois[s].size())
            return false;
        for (size_t k = 0; k < rois[s].size(); ++k)
            if (!rois[s][k]->sameAs(*other.rois[s][k]))
                return false;
    }
    return true;
}

// Takes no bounds check, so from and to must be valid steps. outputNo and stepReserved are left
// alone, and the target's selection is cleared.
void DetectionSet::copyStep(int from, int to)
{
    rois[to].clear();
    roiCount[to] = roiCount[from];
    for (size_t k = 0; k < rois[from].size(); ++k) {
        ROIInterface *copy = rois[from][k]->clone();
        copy->setSelected(false);
        rois[to].emplace_back(copy);
    }
    for (int k = 0; k < kMaxRois; ++k) {
        masks[to][k] = masks[from][k].empty() ? cv::Mat() : masks[from][k].clone();
        paramA[to][k] = paramA[from][k];
        paramB[to][k] = paramB[from][k];
        paramC[to][k] = paramC[from][k];
        function[to][k] = function[from][k];
        shapeType[to][k] = shapeType[from][k];
    }
    lastSelected[to] = -1;
}

// Returns without copying unless moldSyncProd is set. machineType 0 copies step 0 to 1 only when
// prodDetectEnable is on; types 1 and 2 copy 0 to 2 and 1 to 3; any other type copies nothing.
bool DetectionSet::CopyPara(const SysParam &p)
{
    if (!p.moldSyncProd)
        return false;
    if (p.machineType == 0) {
        if (!p.prodDetectEnable)
            return false;
        copyStep(0, 1);
        return true;
    }
    if (p.machineType == 1 || p.machineType == 2) {
        copyStep(0, 2);
        copyStep(1, 3);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Functions and defaults

bool DetectionSet::functionEnabled(int f, const SysParam &p, bool thermal)
{
    // Code 8 and any unknown code are never enabled, and the temperature function also needs a
    // thermal camera.
    switch (f) {
    case FnDefect: return p.defectEnable;
    case FnSpot: return p.spotEnable;
    case FnIgnore: return p.ignoreAreaEnable;
    case FnPosition: return p.manualLocateEnable;
    case FnBlackArea: return p.blackAreaEnable;
    case FnWhiteArea: return p.whiteAreaEnable;
    case FnSimilarity: return p.similarityEnable;
    case FnWhiteCount: return p.whiteNumberEnable;
    case FnTemperature: return p.temperatureEnable && thermal;
    case FnAngleCorrection: return p.angleCorrection;
    default: return false;
    }
}

// Defect is the fallback even when defectEnable is off. Ignore, position and angle correction are
// never picked for a step's first region.
int DetectionSet::firstFunction(const SysParam &p, bool thermal)
{
    static const int order[] = {FnSpot, FnBlackArea, FnWhiteArea, FnSimilarity, FnWhiteCount,
                                FnTemperature};
    for (int f : order)
        if (functionEnabled(f, p, thermal))
            return f;
    return FnDefect;
}

// Writes only the parameters a function defines. Black and white area keep A, similarity keeps A
// and C, and an unknown code changes nothing. Defect and ignore take the filter size and alarm
// area from SysParam.
void DetectionSet::applyDefaults(int f, bool newRoi, const SysParam &p, int32_t &a, int32_t &b,
                                 int32_t &c)
{
    switch (f) {
    case FnDefect:
    case FnIgnore: a = p.filterSize; b = 25; c = p.alarmArea; break;
    case FnSpot: a = 12800; b = 80; c = 500; break;
    case FnPosition: a = 10; b = 10; c = 10; break;
    case FnBlackArea: b = 50; c = 100; break;
    case FnWhiteArea: b = 200; c = 100; break;
    case FnSimilarity: b = 80; break;
    // White count has two sets of defaults: A=5, B=128, C=1 for a new region and A=1, B=128, C=100
    // after a change of function.
    case FnWhiteCount:
        if (newRoi) {
            a = 5; b = 128; c = 1;
        } else {
            a = 1; b = 128; c = 100;
        }
        break;
    case FnTemperature: a = 90; b = 65616; c = 1310840; break;
    case FnAngleCorrection: a = 1; b = 1; c = 1; break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Region operations

void DetectionSet::appendRoi(int step, ROIInterface *shape, const SysParam &p, bool thermal)
{
    // The caller must already have checked that the step holds fewer than kMaxRois regions,
    // because k indexes the fixed arrays. Exactly one region, the new one, ends up selected.
    for (auto &other : rois[step])
        other->setSelected(false);
    const int k = int(rois[step].size());
    shape->setSelected(true);
    rois[step].emplace_back(shape);
    masks[step][k] = shape->makeMask();
    // The first region of a step gets the first enabled function with its new-region defaults.
    // Later regions inherit the function and A, B, C of the region before them.
    if (k == 0) {
        function[step][k] = firstFunction(p, thermal);
        applyDefaults(function[step][k], true, p, paramA[step][k], paramB[step][k],
                      paramC[step][k]);
    } else {
        function[step][k] = function[step][k - 1];
        paramA[step][k] = paramA[step][k - 1];
        paramB[step][k] = paramB[step][k - 1];
        paramC[step][k] = paramC[step][k - 1];
    }
    shapeType[step][k] = shape->shapeType();
    // Output numbers are reset only in step 0, since setOutputNo accepts only step 0.
    if (step == 0)
        outputNo[k] = 0;
    roiCount[step] = int(rois[step].size());
    lastSelected[step] = k;
}

DetectionSet::AddResult DetectionSet::addShape(int step, ROIInterface *shape, const SysParam &p,
                                               bool thermal)
{
    // Taking ownership first means a rejected shape is deleted on every early return.
    std::unique_ptr<ROIInterface> owned(shape);
    if (!shape || step < 0 || step >= kSteps)
        return NoSource;
    if (int(rois[step].size()) >= kMaxRois)
        return RefusedFull;
    // A rectangle drawn in any direction is stored with top-left above and left of bottom-right.
    // For example, a drag from (100,80) to (40,20) is stored as (40,20)-(100,80).
    if (shape->shapeType() == ROIInterface::RectangleType) {
        const QRect ordered = QRect(shape->topLeft(), shape->bottomRight()).normalized();
        shape->setCoords(ordered.left(), ordered.top(), ordered.right(), ordered.bottom());
    } else {
        shape->updateBounds();
    }
    appendRoi(step, owned.release(), p, thermal);
    return Added;
}

// Checks run in order: bad step, full step, then fewer than three vertices, so a full step reports
// RefusedFull even for a two-point polygon.
DetectionSet::AddResult DetectionSet::addPolygon(int step, const QVector<QPoint> &vertices,
                                                 const SysParam &p, bool thermal)
{
    if (step < 0 || step >= kSteps)
        return NoSource;
    if (int(rois[step].size()) >= kMaxRois)
        return RefusedFull;
    if (vertices.size() < 3)
        return IgnoredTooFew;
    auto *polygon = new RePolygon;
    // Vertices past kMaxPolygonVertices are dropped.
    polygon->setPoints(vertices.mid(0, kMaxPolygonVertices));
    appendRoi(step, polygon, p, thermal);
    return Added;
}

// Clones a source region so its centre lands on to, keeps it inside the frame and gives it the
// source's function, parameters and, in step 0, output number.
DetectionSet::AddResult DetectionSet::copyArea(int step, const QPoint &to, int width, int height)
{
    if (step < 0 || step >= kSteps)
        return NoSource;
    if (int(rois[step].size()) >= kMaxRois)
        return RefusedFull;
    // The source is the selected region, else the remembered one if still valid, else the last
    // region. An empty step leaves -1 and returns NoSource.
    int source = selectedIndex(step);
    if (source < 0)
        source = validIndex(step, lastSelected[step]) ? lastSelected[step]
                                                       : int(rois[step].size()) - 1;
    if (source < 0)
        return NoSource;
    ROIInterface *src = rois[step][size_t(source)].get();
    ROIInterface *copy = src->clone();
    // For example, a source centred at (60,60) copied to (200,150) is moved by (140,90) before the
    // bounds are adjusted.
    const QPoint shift = to - src->center();
    copy->moveBy(shift.x(), shift.y(), width, height);
    QRect bounds(copy->topLeft(), copy->bottomRight());
    ROIInterface::clampRect(bounds, width, height, true);
    // A polygon is shifted as a whole by the change that clampRect made to its top-left, which
    // keeps its outline. Other shapes take the clamped rectangle as their coordinates.
    if (copy->shapeType() == ROIInterface::PolygonType) {
        const QPoint delta = bounds.topLeft() - copy->topLeft();
        copy->moveBy(delta.x(), delta.y(), width, height);
    } else {
        copy->setCoords(bounds.left(), bounds.top(), bounds.right(), bounds.bottom());
        copy->updateBounds();
    }
    src->setSelected(false);
    for (auto &other : rois[step])
        other->setSelected(false);
    copy->setSelected(true);
    const int k = int(rois[step].size());
    rois[step].emplace_back(copy);
    masks[step][k] = copy->makeMask();
    paramA[step][k] = paramA[step][source];
    paramB[step][k] = paramB[step][source];
    paramC[step][k] = paramC[step][source];
    function[step][k] = function[step][source];
    shapeType[step][k] = shapeType[step][source];
    if (step == 0)
        outputNo[k] = outputNo[source];
    roiCount[step] = int(rois[step].size());
    lastSelected[step] = k;
    return Added;
}

// The rectangle is read before removal so the ignore image can be cleared under it.
bool DetectionSet::deleteRoi(int step, int k, TemplateLibrary *pictures)
{
    if (!validIndex(step, k))
        return false;
    const QRect rect(rois[step][size_t(k)]->topLeft(), rois[step][size_t(k)]->bottomRight());
    const int count = int(rois[step].size());
    // Moves every later entry down one place. For example, with 4 regions, deleting k=1 moves
    // entries 2 and 3 to 1 and 2, and slot 3 is released. Masks move by header assignment, without
    // copying pixels.
    for (int i = k; i + 1 < count; ++i) {
        masks[step][i] = masks[step][i + 1];
        paramA[step][i] = paramA[step][i + 1];
        paramB[step][i] = paramB[step][i + 1];
        paramC[step][i] = paramC[step][i + 1];
        function[step][i] = function[step][i + 1];
        shapeType[step][i] = shapeType[step][i + 1];
        if (step == 0)
            outputNo[i] = outputNo[i + 1];
    }
    masks[step][count - 1].release();
    rois[step].erase(rois[step].begin() + k);
    roiCount[step] = int(rois[step].size());
    // Keeps the remembered index inside the shortened list; an empty step makes it -1.
    if (lastSelected[step] >= roiCount[step])
        lastSelected[step] = roiCount[step] - 1;
    if (pictures)
        pictures->clearIgnore(step, rect);
    return true;
}

// Empties the step completely, including every mask slot, and clears its whole ignore image if a
// library is given.
void DetectionSet::deleteAll(int step, TemplateLibrary *pictures)
{
    if (step < 0 || step >= kSteps)
        return;
    rois[step].clear();
    for (cv::Mat &m : masks[step])
        m.release();
    roiCount[step] = 0;
    lastSelected[step] = -1;
    if (pictures)
        pictures->clearIgnoreAll(step);
}

// Returns the new function code, the unchanged code when no other function is enabled, or -1 for a
// bad index.
int DetectionSet::changeFunction(int step, int k, const SysParam &p, bool thermal)
{
    if (!validIndex(step, k))
        return -1;
    // Code 8 is not in the cycle, so it is never chosen.
    static const int cycle[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10};
    constexpr int n = int(sizeof(cycle) / sizeof(cycle[0]));
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (cycle[i] == function[step][k])
            at = i;
    // Starts just after the current position and wraps around. For example, from 7 on a
    // non-thermal camera, 9 is skipped, then 10 is tried and then 0. A current code not in the
    // cycle gives at=-1, so the search starts at 0. At i=n the current code itself is tested, so
    // an enabled current function gets its defaults rewritten.
    for (int i = 1; i <= n; ++i) {
        const int f = cycle[(at + i + n) % n];
        if (functionEnabled(f, p, thermal)) {
            function[step][k] = f;
            applyDefaults(f, false, p, paramA[step][k], paramB[step][k], paramC[step][k]);
            return f;
        }
    }
    return function[step][k];
}

// Returns false for a bad index, for a parameter other than A, B or C, and after a partial write
// of a packed value.
bool DetectionSet::setParam(int step, int k, int which, int value, bool highHalf)
{
    if (!validIndex(step, k) || which < ParamA || which > ParamC)
        return false;
    int32_t *target = which == ParamA ? &paramA[step][k]
                      : which == ParamB ? &paramB[step][k]
                                        : &paramC[step][k];
    const uint32_t old = uint32_t(*target);
    // Spot's A holds two bytes, and only the chosen byte is replaced. For example, old 0x1234 with
    // value 0xAB gives 0xAB34 for the high byte and 0x12AB for the low byte.
    if (function[step][k] == FnSpot && which == ParamA) {
        const uint32_t byte = uint32_t(value) & 0xFFu;
        *target = int32_t(highHalf ? (old & ~0xFF00u) | (byte << 8) : (old & ~0xFFu) | byte);
        return false;
    }
    // For temperature, every parameter holds two 16-bit halves. The value is masked to 16 bits and
    // written into the chosen half, leaving the other half as it was.
    if (function[step][k] == FnTemperature) {
        const uint32_t half = uint32_t(value) & 0xFFFFu;
        *target = int32_t(highHalf ? (old & 0xFFFFu) | (half << 16) : (old & 0xFFFF0000u) | half);
        return false;
    }
    *target = value;
    return true;
}

// Output numbers exist only for step 0 and accept 0..8.
bool DetectionSet::setOutputNo(int step, int k, int value)
{
    if (step != 0 || !validIndex(step, k) || value < 0 || value > 8)
        return false;
    outputNo[k] = value;
    return true;
}

// With nothing selected, current is -1, so region 0 is chosen; otherwise the choice wraps, so with
// 3 regions the next after 2 is 0.
int DetectionSet::selectNext(int step)
{
    if (step < 0 || step >= kSteps || rois[step].empty())
        return -1;
    const int current = selectedIndex(step);
    for (auto &shape : rois[step])
        shape->setSelected(false);
    const int next = (current + 1) % int(rois[step].size());
    rois[step][size_t(next)]->setSelected(true);
    lastSelected[step] = next;
    return next;
}

// Only non-polygon shapes are clamped to the frame as a rectangle here. Bounds and mask are then
// rebuilt, since the mask is derived from the moved shape.
void DetectionSet::moveRoi(int step, int k, int dx, int dy, int width, int height)
{
    ROIInterface *shape = roi(step, k);
    if (!shape)
        return;
    shape->moveBy(dx, dy, width, height);
    if (shape->shapeType() != ROIInterface::PolygonType) {
        QRect bounds(shape->topLeft(), shape->bottomRight());
        ROIInterface::clampRect(bounds, width, height, true);
        shape->setCoords(bounds.left(), bounds.top(), bounds.right(), bounds.bottom());
    }
    shape->updateBounds();
    rebuildMask(step, k);
}

// The part and button are passed through to the shape, and the mask is rebuilt from its new
// outline.
void DetectionSet::nudgeRoi(int step, int k, int part, int button, int width, int height)
{
    ROIInterface *shape = roi(step, k);
    if (!shape)
        return;
    shape->nudgePart(part, button, width, height);
    shape->updateBounds();
    rebuildMask(step, k);
}

// Scans only steps 0 and 1 and returns every region whose function is temperature, along with its
// rectangle and the packed A, B, C values.
QVector<ThermalRegion> DetectionSet::thermalRegions() const
{
    QVector<ThermalRegion> regions;
    for (int s = 0; s < 2; ++s) {
        for (size_t k = 0; k < rois[s].size(); ++k) {
            if (function[s][k] != FnTemperature)
                continue;
            ThermalRegion r;
            r.step = s;
            r.roi = int(k);
            r.function = function[s][k];
            r.shapeType = shapeType[s][k];
            r.rect = QRect(rois[s][k]->topLeft(), rois[s][k]->bottomRight());
            r.paramA = paramA[s][k];
            r.paramB = paramB[s][k];
            r.paramC = paramC[s][k];
            regions.append(r);
        }
    }
    return regions;
}
