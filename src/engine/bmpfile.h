#pragma once

// Template and ignore-point pictures on disk: 8-bit indexed BMP with a grey colour table
// (entry i = grey level i) and 32-bit BMP (bytes blue, green, red, 0 per pixel).

#include <QString>

#include <opencv2/core.hpp>

class BmpFile {
public:
    // Reads an uncompressed 8-bit indexed or 32-bit BMP. image receives the pixels as stored
    // (8-bit: the colour indices, CV_8UC1; 32-bit: CV_8UC4 in memory order b, g, r, x).
    // depth receives the file's bits per pixel (also for depths that are not read).
    // False when the file is missing, malformed, or of another depth. Only a regular file of at
    // most kMaxFileBytes is read, without waiting on it (base/boundedfile.h): a link, a pipe or
    // a device in a template's place is refused (logged), never read.
    static bool read(const QString &path, cv::Mat &image, int *depth = nullptr);
    // Far above the largest picture of any camera the system drives (a 20-megapixel frame
    // stored as 32-bit is 80 MB).
    static constexpr qint64 kMaxFileBytes = qint64(256) << 20;
    // Writes an 8-bit single-channel image with the grey colour table, or a 4-channel image
    // as 32-bit. Replaces the file atomically; false on failure.
    static bool write(const QString &path, const cv::Mat &image);
};
