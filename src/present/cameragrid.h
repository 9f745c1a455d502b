#pragma once

#include <QVector>

// How the camera panels are arranged: n enabled panels fill rows of equal length (n up to 3:
// one row; 4 to 6: the integer part of the square root per row; 7 and 8: the square root
// rounded up), and the result table sits beside the image for one panel or more than three.
namespace CameraGrid {

// Panels per row for n enabled panels (0 for n <= 0).
int rowLength(int n);
// The panels of each row, in order: e.g. 5 -> {2, 2, 1}, 7 -> {3, 3, 1}.
QVector<int> rows(int n);
// The result table beside the image (true) or below it.
bool sideBySide(int n);

} // namespace CameraGrid
