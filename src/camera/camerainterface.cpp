/*
 * Base behaviour for every camera backend. The device operations default to doing nothing or
 * reporting failure, while the frame hand-over is implemented here. SDK callbacks call storeFrame
 * (after expandRgbToBgr0 for colour data), which copies into m_frame under m_mutex, bumps the
 * atomic frame counter and raises m_newFrame. grabFrame copies the newest frame out under the same
 * mutex and clears the flag. allocateFrameBuffer must run before frames arrive, because storeFrame
 * never grows the buffer.
 */
#include "camera/camerainterface.h"

#include <QMutexLocker>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

namespace {
void copyCut(char *dest, size_t capacity, const QByteArray &text)
{
    // The whole field is zeroed first and at most capacity - 1 bytes are copied, so the last byte
    // always stays 0; for example, a 70-byte text becomes 63 characters in the 64-byte serial.
    std::memset(dest, 0, capacity);
    // qstrnlen stops at the first embedded zero byte, so nothing after it is copied.
    const size_t n = std::min(capacity - 1, size_t(qstrnlen(text.constData(), uint(text.size()))));
    std::memcpy(dest, text.constData(), n);
}
}  // namespace

void CameraDescriptor::setSerial(const QByteArray &text) { copyCut(serial, sizeof serial, text); }
void CameraDescriptor::setName(const QByteArray &text) { copyCut(name, sizeof name, text); }

CameraInterface::CameraInterface(const CameraDescriptor &descriptor, QObject *parent)
    : QObject(parent), m_descriptor(descriptor)
{
}

CameraInterface::~CameraInterface() = default;

bool CameraInterface::open() { return false; }
void CameraInterface::close() {}
bool CameraInterface::startGrabbing() { return false; }
void CameraInterface::stopGrabbing() {}

void CameraInterface::stopAndClose()
{
    stopGrabbing();
    close();
}

bool CameraInterface::reconnect() { return false; }
QJsonObject CameraInterface::autoExposure(bool) { return QJsonObject(); }
void CameraInterface::setExposure(int) {}
void CameraInterface::setGain(int) {}
void CameraInterface::setSharpness(int) {}
void CameraInterface::setContrast(int) {}
void CameraInterface::setGamma(int) {}
void CameraInterface::setWideDynamicRange(bool) {}
void CameraInterface::whiteBalanceOnce() {}
void CameraInterface::setColorMode(bool colour) { m_colorMode = colour; }
void CameraInterface::setMirror(bool, bool) {}
void CameraInterface::setFrameRate(int) {}
void CameraInterface::setThermalRegions(const QVector<ThermalRegion> &) {}
double CameraInterface::queryThermal(const QJsonObject &) { return 0.0; }

// Works from counter differences: with 130 frames received and 100 at the previous take, count
// becomes 30. m_framesAtLastTake is a plain field, so only one caller thread should use this.
bool CameraInterface::takeFrameCount(int &count)
{
    const uint64_t now = m_framesReceived.load();
    count = int(now - m_framesAtLastTake);
    m_framesAtLastTake = now;
    return count > 0;
}

void CameraInterface::setExternalTrigger(bool) {}
void CameraInterface::softTrigger() {}
bool CameraInterface::isColorMode() const { return m_colorMode; }

void CameraInterface::imageSize(int &width, int &height) const
{
    width = m_width;
    height = m_height;
}

QString CameraInterface::serialNumber() const { return m_descriptor.serialText(); }

bool CameraInterface::grabFrame(uchar *destination)
{
    // A negative size (negative width or height) is clamped to a capacity of 0.
    return grabFrame(destination, size_t(std::max(0, frameBytes())));
}

bool CameraInterface::grabFrame(uchar *destination, size_t capacity)
{
    QMutexLocker lock(&m_mutex);
    const bool fresh = m_newFrame;
    if (fresh && destination && !m_frame.empty())
        std::memcpy(destination, m_frame.data(), std::min(m_frame.size(), capacity));
    // The flag is cleared even when nothing was copied, so a null destination just discards the
    // waiting frame.
    m_newFrame = false;
    return fresh;
}

void CameraInterface::readDefaults(SysParam *, int) {}
QList<CameraDescriptor> CameraInterface::enumerate() { return {}; }
CameraInterface *CameraInterface::create(const CameraDescriptor &) { return nullptr; }
bool CameraInterface::isOnline() const { return m_online.load(); }

int CameraInterface::frameBytes() const
{
    // Example: 1920 x 1080 in colour mode gives 8,294,400 bytes, and 2,073,600 in grey mode.
    return m_width * m_height * (m_colorMode ? 4 : 1);
}

void CameraInterface::allocateFrameBuffer()
{
    QMutexLocker lock(&m_mutex);
    m_frame.assign(size_t(std::max(0, frameBytes())), 0);
    // A frame flagged before the resize would not match the new size, so the flag is cleared with
    // the buffer.
    m_newFrame = false;
}

void CameraInterface::storeFrame(const uchar *data, size_t length)
{
    if (!data || length == 0)
        return;
    QMutexLocker lock(&m_mutex);
    // A longer frame is cut to the buffer's size; if the buffer was never allocated, the frame is
    // dropped without being counted.
    const size_t n = std::min(length, m_frame.size());
    if (n == 0)
        return;
    std::memcpy(m_frame.data(), data, n);
    ++m_framesReceived;
    m_newFrame = true;
}

size_t CameraInterface::expandRgbToBgr0(const uchar *rgb, size_t rgbBytes, uchar *out,
                                        size_t outBytes)
{
    // Bounded by whole pixels of both buffers: with 9000 RGB bytes and 8000 output bytes,
    // min(3000, 2000) gives 2000 pixels, or 8000 bytes written.
    const size_t pixels = std::min(rgbBytes / 3, outBytes / 4);
    if (pixels == 0)
        return 0;
    // Two vectorised passes: swap to B,G,R,A, then clear A.
    const cv::Mat src(1, int(pixels), CV_8UC3, const_cast<uchar *>(rgb));
    cv::Mat dst(1, int(pixels), CV_8UC4, out);
    cv::cvtColor(src, dst, cv::COLOR_RGB2BGRA);
    // cvtColor fills the fourth channel with 255; the mask keeps channels 0 to 2 and zeroes it, as
    // the frame layout requires.
    cv::bitwise_and(dst, cv::Scalar(255, 255, 255, 0), dst);
    return pixels * 4;
}
