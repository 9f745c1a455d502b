/*
 * Simulated camera that, on each software trigger, loads a stored bitmap into its frame buffer and
 * hands copies of it out through grabFrame. open() allocates the buffer. softTrigger() fills it
 * under m_mutex, which grabFrame also takes, and alternates between two template files per camera.
 * grabFrame counts a delivery only once a picture has been loaded, and takeFrameCount reports how
 * many were delivered since its previous call.
 */
#include "camera/simulatecamera.h"

#include <QDir>
#include <QImage>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>

SimulateCamera::SimulateCamera(const CameraDescriptor &descriptor, QObject *parent)
    : CameraInterface(descriptor, parent)
{
    // Every stored picture must match this frame size exactly to be taken.
    m_width = 1920;
    m_height = 1080;
    m_colorMode = false;
}

bool SimulateCamera::open()
{
    allocateFrameBuffer();
    m_hasPicture = false;
    return true;
}

void SimulateCamera::setColorMode(bool colour)
{
    m_colorMode = colour;
}

QList<CameraDescriptor> SimulateCamera::enumerate()
{
    QList<CameraDescriptor> out;
    for (int i = 0; i < 2; ++i) {
        CameraDescriptor d;
        d.deviceIndex = i;
        d.interfaceId = interfaceId();
        d.setSerial(QByteArray("simulated-camera-") + QByteArray::number(i + 1));
        out.append(d);
    }
    return out;
}

CameraInterface *SimulateCamera::create(const CameraDescriptor &descriptor)
{
    auto *camera = new SimulateCamera(descriptor);
    // The new camera reads its pictures from the same folder as this one.
    camera->setFolder(m_folder);
    return camera;
}

QString SimulateCamera::nextImagePath() const
{
    // Camera 0 reads cammer15 and camera 1 reads cammer25; with m_counter at 1 the file is
    // template1.bmp.
    const QString relative = QStringLiteral("cammer%1/template%2.bmp")
                                 .arg(10 * descriptor().deviceIndex + 15)
                                 .arg(m_counter);
    return m_folder.isEmpty() ? relative : QDir(m_folder).filePath(relative);
}

void SimulateCamera::softTrigger()
{
    const QImage image(nextImagePath());
    // Only an image of exactly the frame size and of the mode's depth replaces the frame
    // (8-bit images for grey, 32-bit images for colour); anything else leaves it in place.
    const int depth = m_colorMode ? 32 : 8;
    if (!image.isNull() && image.width() == m_width && image.height() == m_height &&
        image.depth() == depth) {
        QMutexLocker lock(&m_mutex);
        // A colour row is 1920 × 4 = 7680 bytes and a grey row 1920. Rows are copied one at a time
        // because QImage's row stride need not equal the frame's.
        const size_t rowBytes = size_t(m_width) * size_t(depth / 8);
        if (m_frame.size() >= rowBytes * size_t(m_height))
            for (int y = 0; y < m_height; ++y)
                std::memcpy(m_frame.data() + size_t(y) * rowBytes, image.constScanLine(y), rowBytes);
        m_hasPicture = true;
    }
    // Alternates 0, 1, 0, … whether or not the image loaded.
    m_counter = m_counter == 0 ? 1 : 0;
}

bool SimulateCamera::grabFrame(uchar *destination, size_t capacity)
{
    QMutexLocker lock(&m_mutex);
    if (destination && !m_frame.empty()) {
        std::memcpy(destination, m_frame.data(), std::min(m_frame.size(), capacity));
        if (m_hasPicture)
            ++m_delivered;
    }
    return false;
}


bool SimulateCamera::takeFrameCount(int &count)
{
    const uint64_t now = m_delivered.load();
    // The difference of two running counts: 57 delivered now and 50 at the last take gives 7.
    count = int(now - m_deliveredAtLastTake);
    m_deliveredAtLastTake = now;
    return true;
}
