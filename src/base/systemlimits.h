#pragma once

// The system's fixed sizes. The stored records (parameter record, detection sets, counters)
// are laid out with these sizes, so changing one changes the files: they are limits of the
// format, not settings.
namespace SystemLimits {

// Cameras a monitor drives (camera panels, stations, per-camera counters and registers).
constexpr int kCameras = 8;
// Detection steps a detection set, a template library and the cycle's bookkeeping keep room
// for. The machine types use 2 (product, mould) or 4 (two sides); the rest is reserved.
constexpr int kSteps = 8;
// Step timers of the cycle: one per step slot.
constexpr int kStepTimers = kSteps;
// Steps a machine type can enable (detectEnable[]).
constexpr int kMachineSteps = 4;
// Inputs the IO board reports and outputs it drives (bits 0..9 of its words).
constexpr int kBoardSignals = 10;
// Machine inputs the cycle scans for edges (the board reports ten; the last two are unused).
constexpr int kInputs = 8;
// Region output choices of the product NG pulse (choice 0..9, see OutputMap).
constexpr int kRegionOutputChoices = 10;
// Regions of one step of one camera.
constexpr int kRegions = 50;
// Template slots of one step: the ceiling of the maxTemplates setting.
constexpr int kTemplates = 100;

} // namespace SystemLimits
