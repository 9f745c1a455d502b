#pragma once

#include <QThreadPool>
#include <QVector>

struct SysParam;
class CycleRecords;
class InspectionStation;
class MachineOutputs;
class PictureBook;
class TemplateUpkeep;

// Runs one detection step on a set of cameras and gathers what the cycle needs from it. For
// each camera, in camera order: its history record, the run, its records delivered, the
// temperatures it measured; an NG camera cuts what its side's rules cut (published at once),
// marks the outputs chosen by its NG product regions (product NG pulse) and stores its NG
// picture unless a re-detection is still to come. Cameras run side by side on a pool of
// threads when allowed (each camera's detection is independent of the others), the first on
// the calling thread. While the templates are re-sampled nothing is detected: each camera's
// frame is sampled instead, one camera after the other.
class StepRunner {
public:
    struct Parts {
        QVector<InspectionStation *> stations;  // camera order
        const SysParam *params = nullptr;
        MachineOutputs *outputs = nullptr;
        PictureBook *pictures = nullptr;
        TemplateUpkeep *templates = nullptr;
        CycleRecords *records = nullptr;  // may be null
        bool parallel = true;
    };

    struct Run {
        int step = 0;
        int recheckBudget = 0;         // automatic re-detections left on the step's side
        bool resampling = false;       // frames become templates, nothing is detected
        bool resampleOnHold = false;   // every template sampled, the editor's login is asked
        QVector<bool> enabledSteps;    // per step: detected (for re-sampling)
    };

    struct Outcome {
        int taken = 0;                  // mask of the cameras whose step was taken
        QVector<double> measured;       // every value measured, camera by camera
        QVector<int> ngChoices;         // output choices of NG product regions
        bool allSampled = false;        // re-sampling: no template is awaited any more
    };

    explicit StepRunner(const Parts &parts);

    Outcome run(const QVector<int> &cameras, const Run &run);

private:
    void begin(int camera, const Run &run, Outcome &outcome);
    bool sample(int camera, const Run &run, Outcome &outcome);
    void finish(int camera, const Run &run, Outcome &outcome);

    Parts m_parts;
    QThreadPool m_pool;
};
