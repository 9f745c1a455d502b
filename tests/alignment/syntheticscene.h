#pragma once

#include <opencv2/core.hpp>

// Synthetic scenes for the alignment tests and benchmarks, drawn with OpenCV.
namespace syntheticscene {

// Background grey of the part scenes.
constexpr int backgroundLevel = 90;

// An edge-rich moulded part (plate with holes, a slot, ribs and lettering, no symmetry),
// about 260 x 240 pixels, drawn into `image` (8-bit grey) with its centre at `centre`,
// turned by `angle` degrees in the sense x' = x cos a - y sin a, y' = x sin a + y cos a
// (y grows downwards), anti-aliased.
void drawPart(cv::Mat &image, cv::Point2d centre, double angle);

// The same part with a fine texture of its own on the plate (grain, marks, small letters),
// which turns with it.
void drawTexturedPart(cv::Mat &image, cv::Point2d centre, double angle);

// Flat background of `size` with the part at `centre`, turned by `angle`.
cv::Mat partScene(cv::Size size, cv::Point2d centre, double angle);

// Gaussian noise of standard deviation sigma (saturating), reproducible by seed.
void addNoise(cv::Mat &image, double sigma, uint64 seed);

// image = image * gain + bias (saturating).
void changeBrightness(cv::Mat &image, double gain, double bias);

// A mould-like scene rich in corners for feature registration: many shapes, lines and
// letters of random grey levels on a gradient background. Reproducible by seed.
cv::Mat texturedScene(cv::Size size, uint64 seed);

// Hard scenes for target positioning, drawn on a frame of `size` with the part's home (its
// place in the template) at `home`:
//  - Clutter: the textured part on fixed clutter (the textured scene everywhere, no floor);
//  - LowContrast: the mould with a flat floor and the part, at 20 % lower contrast with
//    Gaussian noise of sigma 8 (the template is the same scene at full contrast, noise 3);
//  - Occluded: the mould with the part, a flat block covering a quarter of the part
//    (its upper left quadrant, the block axis-aligned and moving with the part).
enum class HardScene { Clutter, LowContrast, Occluded };

// The template of a hard scene: the part at home, turned by 0, unoccluded, full contrast.
cv::Mat hardTemplate(HardScene kind, cv::Size size, cv::Point home);

// A frame of a hard scene: the part at `centre` turned by `angle` (or no part at all),
// noise reproducible by seed.
cv::Mat hardFrame(HardScene kind, cv::Size size, cv::Point home, cv::Point2d centre, double angle,
                  bool withPart, uint64 seed);

const char *hardSceneName(HardScene kind);

} // namespace syntheticscene
