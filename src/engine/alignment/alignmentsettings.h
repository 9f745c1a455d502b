#pragma once

namespace alignment {

// The switches and values that decide what alignment does for one camera. Filled from the
// parameter record by the engine (see fromParams) at preparation and again at every capture,
// so a changed switch takes effect at the next capture even before the models are rebuilt.
struct AlignmentSettings {
    bool colourCamera = false;   // colour cameras are never aligned: frames pass bit for bit
    int motionCorrection = -1;   // -1 positioning off, 0 on
    int angle = 0;               // rotation range in degrees; 1..180 turns rotation on
    int offset = 0;              // search margin in pixels around the model area
    bool angleCorrection = false; // feature registration on

    bool positioningOn() const { return !colourCamera && motionCorrection != -1; }
    bool registrationOn() const { return !colourCamera && angleCorrection; }
    bool rotationOn() const { return angle >= 1 && angle <= 180; }
    // Rotation range of the search: `angle` when rotation is on, else 0 (translation only).
    int rotationRange() const { return rotationOn() ? angle : 0; }
    int searchMargin() const { return offset > 0 ? offset : 0; }

    // From the parameter record (any type with the record's field names, normally SysParam)
    // for camera `camera` (0..7).
    template <class Params>
    static AlignmentSettings fromParams(const Params &p, int camera)
    {
        AlignmentSettings s;
        s.colourCamera = camera >= 0 && camera < 8 && p.colorCamera[camera] != 0;
        s.motionCorrection = p.motionCorrection;
        s.angle = p.angle;
        s.offset = p.offset;
        s.angleCorrection = p.angleCorrection != 0;
        return s;
    }
};

} // namespace alignment
