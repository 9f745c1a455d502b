/*
 * Reads and writes uncompressed BMP pictures by decoding and building the little-endian header
 * fields by hand. read loads the file through readBoundedFile, checks the signature, sizes and
 * depth, then copies each stored row into a cv::Mat and turns bottom-up files upright. write emits
 * the header, a grey table for one channel, then rows padded to four bytes, bottom row first,
 * through QSaveFile.
 */
#include "bmpfile.h"

#include "base/boundedfile.h"

#include <QSaveFile>

#include <glog/logging.h>

#include <cstring>

namespace {

quint32 le32(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const uchar *p)
{
    return quint16(p[0] | p[1] << 8);
}

void put32(QByteArray &b, int offset, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char((v >> (8 * i)) & 0xFF);
}

void put16(QByteArray &b, int offset, quint16 v)
{
    b[offset] = char(v & 0xFF);
    b[offset + 1] = char(v >> 8);
}

} // namespace

bool BmpFile::read(const QString &path, cv::Mat &image, int *depth)
{
    // Cleared first, so a caller sees 0 when the file is refused before its header is read.
    if (depth)
        *depth = 0;
    QByteArray data;
    QString problem;
    if (!readBoundedFile(path, kMaxFileBytes, &data, &problem)) {
        if (!problem.isEmpty())
            LOG(ERROR) << "picture " << path.toStdString() << " refused: " << problem.toStdString();
        return false;
    }
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const qint64 size = data.size();
    // 54 bytes hold the 14-byte file header and the 40-byte info header, enough for every fixed
    // read below, which end at offset 33.
    if (size < 54 || p[0] != 'B' || p[1] != 'M')
        return false;
    const quint32 offBits = le32(p + 10);
    const quint32 headerSize = le32(p + 14);
    if (headerSize < 40 || 14 + qint64(headerSize) > size)
        return false;
    const qint32 width = qint32(le32(p + 18));
    const qint32 rawHeight = qint32(le32(p + 22));
    const int bits = le16(p + 28);
    const quint32 compression = le32(p + 30);
    if (depth)
        *depth = bits;
    // Testing rawHeight < -65535 here, before the negation below, keeps INT_MIN from ever being
    // negated.
    if (width <= 0 || rawHeight == 0 || width > 65535 || rawHeight > 65535 || rawHeight < -65535)
        return false;
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    int channels = 0;
    if (bits == 8 && compression == 0)
        channels = 1;
    else if (bits == 32 && (compression == 0 || compression == 3))
        channels = 4;
    else
        return false;
    // Rows are padded to a multiple of four bytes: width 3 at 8 bits gives (3 + 3) / 4 * 4 = 4.
    const qint64 stride = (qint64(width) * bits / 8 + 3) / 4 * 4;
    // The whole pixel area from offBits must fit in the data, so every row copy below stays inside
    // it.
    if (qint64(offBits) + stride * height > size)
        return false;
    image.create(height, width, channels == 1 ? CV_8UC1 : CV_8UC4);
    const size_t rowBytes = size_t(width) * channels;
    for (int row = 0; row < height; ++row) {
        // With a positive height the file stores the bottom row first, so image row 0 comes from
        // file row height - 1.
        const int fileRow = topDown ? row : height - 1 - row;
        std::memcpy(image.ptr(row), p + offBits + stride * fileRow, rowBytes);
    }
    return true;
}

bool BmpFile::write(const QString &path, const cv::Mat &image)
{
    if (image.empty() || image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 4))
        return false;
    const int channels = image.channels();
    const int width = image.cols;
    const int height = image.rows;
    const int paletteBytes = channels == 1 ? 256 * 4 : 0;
    const int offBits = 14 + 40 + paletteBytes;
    const qint64 stride = (qint64(width) * channels + 3) / 4 * 4;
    const qint64 imageBytes = stride * height;
    QByteArray header(offBits, '\0');
    header[0] = 'B';
    header[1] = 'M';
    put32(header, 2, quint32(offBits + imageBytes));
    put32(header, 10, quint32(offBits));
    put32(header, 14, 40);
    put32(header, 18, quint32(width));
    put32(header, 22, quint32(height));
    put16(header, 26, 1);
    put16(header, 28, quint16(channels * 8));
    put32(header, 30, 0);
    put32(header, 34, quint32(imageBytes));
    put32(header, 38, 2835);
    put32(header, 42, 2835);
    // Grey table: entry i has blue, green and red all set to i, its fourth byte left 0, and 256
    // colours declared.
    if (channels == 1) {
        put32(header, 46, 256);
        for (int i = 0; i < 256; ++i) {
            const int o = 54 + 4 * i;
            header[o] = header[o + 1] = header[o + 2] = char(i);
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        LOG(WARNING) << "cannot write " << path.toStdString();
        return false;
    }
    file.write(header);
    // Padding bytes stay zero because row is zero-filled once and each copy overwrites only the
    // first rowBytes.
    QByteArray row(int(stride), '\0');
    const size_t rowBytes = size_t(width) * channels;
    for (int r = height - 1; r >= 0; --r) {
        std::memcpy(row.data(), image.ptr(r), rowBytes);
        file.write(row);
    }
    // Write errors surface here: when commit fails, QSaveFile discards its temporary file and the
    // old file stays.
    if (!file.commit()) {
        LOG(WARNING) << "cannot write " << path.toStdString();
        return false;
    }
    return true;
}
