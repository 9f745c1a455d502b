/*
 * Turns a panel count into a row length and rows, e.g. 4 gives {2, 2} and 9 gives {3, 3, 3};
 * rows() fills rows of that length and leaves the remainder last.
 */
#include "cameragrid.h"

#include <cmath>

namespace CameraGrid {

int rowLength(int n)
{
    if (n <= 0)
        return 0;
    if (n <= 3)
        return n;
    if (n <= 6)
        return int(std::sqrt(double(n)));
    return int(std::ceil(std::sqrt(double(n))));
}

QVector<int> rows(int n)
{
    QVector<int> out;
    const int length = rowLength(n);
    for (int placed = 0; placed < n; placed += length)
        out << std::min(length, n - placed);
    return out;
}

bool sideBySide(int n)
{
    return n == 1 || n > 3;
}

} // namespace CameraGrid
