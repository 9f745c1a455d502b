#pragma once

#include "base/systemlimits.h"

// The per-camera detection set: up to 8 steps with up to 50 regions each; per region its
// shape, function code, parameters A, B, C and an output number. Stored in the table
// "cammer%1" (%1 = camera index, 0-based) of PARAM.db with the rows
//   "detect%2"    roiCount followed by the step's eight reserved values
//   "ROI%2-%3"    "A B C function shapeType outputNo " followed by the shape text
// Each camera has a running copy (detection) and an edited copy (editors).

#include "frame/thermalregion.h"
#include "roiinterface.h"

#include <QPoint>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <vector>

struct SysParam;
class TemplateLibrary;

class DetectionSet {
public:
    static constexpr int kSteps = SystemLimits::kSteps;
    static constexpr int kMaxRois = SystemLimits::kRegions;
    static constexpr int kMaxPolygonVertices = 8095;

    // Function codes.
    enum Function {
        FnDefect = 0, FnSpot = 1, FnIgnore = 2, FnPosition = 3, FnBlackArea = 4,
        FnWhiteArea = 5, FnSimilarity = 6, FnWhiteCount = 7, FnTemperature = 9,
        FnAngleCorrection = 10
    };
    enum Param { ParamA = 0, ParamB = 1, ParamC = 2 };
    // Results of the operations that add a region.
    enum AddResult { Added = 0, RefusedFull, IgnoredTooFew, NoSource };

    explicit DetectionSet(int cameraIndex = 0);
    ~DetectionSet();
    DetectionSet(const DetectionSet &) = delete;
    DetectionSet &operator=(const DetectionSet &) = delete;

    // Database. db is the PARAM.db connection (connection name "dbIn" in the program).
    // width, height: frame size the shapes are clamped to. warnings receives the operator
    // messages of a bad table (a count outside 0..50), in language.
    bool load(QSqlDatabase db, int width, int height, QStringList *warnings = nullptr, int language = 0);
    bool save(QSqlDatabase db) const;
    QString tableName() const { return QStringLiteral("cammer%1").arg(cameraIndex); }
    // The stored value texts.
    QString detectRowText(int step) const;
    QString roiRowText(int step, int k) const;

    // Copy (replaces everything, shapes cloned, masks copied) and compare. A mask is never
    // written in place (a change of a shape makes a new one), so a copy may share the masks
    // instead (MaskCopy::Share): an editor's undo steps cost no pixels.
    enum class MaskCopy { Clone, Share };
    void copyFrom(const DetectionSet &other, MaskCopy masks = MaskCopy::Clone);
    bool equals(const DetectionSet &other) const;

    // Step copies while "two same parameters" is on: standard machine (only with product
    // detection on) step 0 -> 1; two-colour and turntable 0 -> 2 and 1 -> 3. Returns whether
    // anything was copied.
    bool CopyPara(const SysParam &p);

    // Region operations (Algorithms of the editor). thermal: the camera is a thermal camera.
    AddResult addShape(int step, ROIInterface *shape, const SysParam &p, bool thermal);
    AddResult addPolygon(int step, const QVector<QPoint> &vertices, const SysParam &p, bool thermal);
    AddResult copyArea(int step, const QPoint &to, int width, int height);
    // Removes region k; clears the ignore image inside its rectangle and saves it.
    bool deleteRoi(int step, int k, TemplateLibrary *pictures);
    void deleteAll(int step, TemplateLibrary *pictures);
    // Next enabled function after the current one; writes its "change" defaults.
    int changeFunction(int step, int k, const SysParam &p, bool thermal);
    // Writes parameter A, B or C. highHalf selects the half of packed values (function 1: the
    // byte of A; function 9: the 16-bit half). Returns true when the whole value was written
    // (the caller then restarts its hint timer).
    bool setParam(int step, int k, int which, int value, bool highHalf);
    bool setOutputNo(int step, int k, int value);
    int selectNext(int step);
    void moveRoi(int step, int k, int dx, int dy, int width, int height);
    void nudgeRoi(int step, int k, int part, int button, int width, int height);
    void rebuildMask(int step, int k);

    // Defaults of a function (newRoi: for a new region, else for a change of function).
    static void applyDefaults(int function, bool newRoi, const SysParam &p, int32_t &a,
                              int32_t &b, int32_t &c);
    // First function of a new step: spot, black, white, similarity, white count,
    // temperature (thermal only) when enabled, else defect.
    static int firstFunction(const SysParam &p, bool thermal);
    static bool functionEnabled(int function, const SysParam &p, bool thermal);

    // Temperature regions of steps 0 and 1 for a thermal camera.
    QVector<ThermalRegion> thermalRegions() const;

    ROIInterface *roi(int step, int k) const;
    const cv::Mat &mask(int step, int k) const { return masks[step][k]; }
    int selectedIndex(int step) const;

    int32_t cameraIndex;
    int32_t roiCount[kSteps] = {};
    int32_t paramA[kSteps][kMaxRois] = {};
    int32_t paramB[kSteps][kMaxRois] = {};
    int32_t paramC[kSteps][kMaxRois] = {};
    int32_t function[kSteps][kMaxRois] = {};
    int32_t shapeType[kSteps][kMaxRois] = {};
    int32_t outputNo[kMaxRois] = {};
    int32_t stepReserved[kSteps][8] = {};
    std::vector<std::unique_ptr<ROIInterface>> rois[kSteps];
    cv::Mat masks[kSteps][kMaxRois];
    int lastSelected[kSteps];

private:
    bool validIndex(int step, int k) const;
    void appendRoi(int step, ROIInterface *shape, const SysParam &p, bool thermal);
    void copyStep(int from, int to);
};
