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

// Flat background of `size` with the part at `centre`, turned by `angle`.
cv::Mat partScene(cv::Size size, cv::Point2d centre, double angle);

// Gaussian noise of standard deviation sigma (saturating), reproducible by seed.
void addNoise(cv::Mat &image, double sigma, uint64 seed);

// image = image * gain + bias (saturating).
void changeBrightness(cv::Mat &image, double gain, double bias);

// A mould-like scene rich in corners for feature registration: many shapes, lines and
// letters of random grey levels on a gradient background. Reproducible by seed.
cv::Mat texturedScene(cv::Size size, uint64 seed);

} // namespace syntheticscene
