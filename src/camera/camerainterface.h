#pragma once

// The abstract camera every backend implements, and what discovery reports about one device.
//
// Frame layout (what grabFrame delivers and every consumer reads):
//   width x height pixels, rows top to bottom, no bytes between rows.
//   Grey mode:   1 byte per pixel (0..255).
//   Colour mode: 4 bytes per pixel in memory order blue, green, red, 0.
//   frameBytes() = width * height, times 4 in colour mode.
// The mode is chosen once with setColorMode() before open() and never changes afterwards.
// Backends convert whatever their device delivers into this layout inside their SDK callback.
//
// Threads: the SDK callbacks (threads of the SDKs) write the frame buffer and the new-frame
// flag only while holding the camera's mutex; grabFrame() copies only while holding it. The
// received-frames counter and the online flag are atomics read by the station's thread without the
// mutex, so takeFrameCount() and isOnline() never wait on the device. Every other operation
// may wait on the device and is called from the camera's device thread (CameraStation), or on
// the GUI thread before the station exists (discovery, create, open).

#include "frame/thermalregion.h"

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <vector>

struct SysParam;

// One device found by a backend's enumerate(); consumed by that backend's create().
struct CameraDescriptor {
    int32_t deviceIndex = -1;   // index in the backend's enumeration (backend-specific)
    int32_t deviceNumber = -1;  // running number where the backend assigns one, else -1
    QString interfaceId;        // registry key of the backend that found the device
    char serial[64] = {};       // zero-terminated; network cameras: their address text
    char name[129] = {};        // device address or name, zero-terminated; may be empty
    QString channel;            // network thermal cameras: "IRCamera" or "RGBCamera"

    QString serialText() const { return QString::fromLatin1(serial); }
    // Copies text into serial / name, cut to fit, always zero-terminated.
    void setSerial(const QByteArray &text);
    void setName(const QByteArray &text);
};

class CameraInterface : public QObject {
    Q_OBJECT
public:
    explicit CameraInterface(const CameraDescriptor &descriptor = CameraDescriptor(),
                             QObject *parent = nullptr);
    ~CameraInterface() override;

    // Operations, in this order. An operation a backend does not implement does nothing
    // (results false, 0, empty).
    virtual bool open();
    virtual void close();
    virtual bool startGrabbing();
    virtual void stopGrabbing();
    virtual void stopAndClose();
    virtual bool reconnect();
    // start true: the device begins its automatic adjustment; false: it ends and reports the
    // values reached. Callers read only "ExposureTime" (microseconds).
    virtual QJsonObject autoExposure(bool start);
    virtual void setExposure(int ms);        // thermal: emissivity
    virtual void setGain(int step);          // 0..64; thermal: reflected temperature
    virtual void setSharpness(int step);     // 0..100; thermal: atmospheric temperature
    virtual void setContrast(int step);      // 0..200; thermal: temperature range 0..2
    virtual void setGamma(int step);         // 0..250; thermal: target distance
    virtual void setWideDynamicRange(bool on);
    virtual void whiteBalanceOnce();
    virtual void setColorMode(bool colour);  // before open() only; sets frameBytes()
    virtual void setMirror(bool horizontal, bool vertical);
    virtual void setFrameRate(int speed);    // only between stopGrabbing and startGrabbing
    virtual void setThermalRegions(const QVector<ThermalRegion> &regions);
    // {"detect": step, "funcNO": roi} -> temperature in degrees C; 0 where not supported.
    virtual double queryThermal(const QJsonObject &query);
    // count := frames received since the previous call; returns count > 0.
    virtual bool takeFrameCount(int &count);
    virtual void setExternalTrigger(bool on);
    virtual void softTrigger();
    virtual bool isColorMode() const;
    virtual void imageSize(int &width, int &height) const;
    virtual QString interfaceId() const = 0;
    virtual QString serialNumber() const;
    // Holding the mutex: when a new frame is waiting, copies frameBytes() into destination
    // (which holds frameBytes()), clears the flag and returns true; otherwise leaves the
    // destination untouched and returns false. Only the newest frame is ever seen.
    virtual bool grabFrame(uchar *destination);
    // The same, copying at most capacity bytes: the device thread may reopen the camera with
    // another frame size between the caller's sizing of destination and the copy.
    virtual bool grabFrame(uchar *destination, size_t capacity);
    // Restores the device's factory settings and writes what the device then reports into
    // the per-camera fields of camera c of record.
    virtual void readDefaults(SysParam *record, int c);
    // Prototype only: every device this backend can reach now.
    virtual QList<CameraDescriptor> enumerate();
    // Prototype only: an unopened camera for that device, owned by the caller (nullptr when
    // the backend cannot drive it).
    virtual CameraInterface *create(const CameraDescriptor &descriptor);
    // 0 simulated, 1 area-scan, 2 thermal (bit 1 = thermal).
    virtual int cameraKind() const = 0;
    virtual bool isOnline() const;

    // Helpers shared by all backends (not part of the virtual contract).
    const CameraDescriptor &descriptor() const { return m_descriptor; }
    int frameBytes() const;
    int width() const { return m_width; }
    int height() const { return m_height; }

protected:
    // Called by SDK callbacks: copies at most frameBytes() bytes of data into the frame
    // buffer under the mutex, counts the frame and raises the new-frame flag. A shorter frame
    // fills only its own bytes. Never writes past the buffer.
    void storeFrame(const uchar *data, size_t length);
    // Expands packed 24-bit pixels (byte order r,g,b as delivered by the SDK's RGB output)
    // into the B,G,R,0 layout; at most min(pixels, width*height) pixels, bounded by both
    // buffers' sizes. Returns the number of bytes written into out.
    static size_t expandRgbToBgr0(const uchar *rgb, size_t rgbBytes, uchar *out, size_t outBytes);
    // Sizes the frame buffer for the current size and mode (called by open()).
    void allocateFrameBuffer();

    CameraDescriptor m_descriptor;
    int m_width = 1920;
    int m_height = 1080;
    bool m_colorMode = false;

    QMutex m_mutex;               // guards m_frame and m_newFrame
    std::vector<uchar> m_frame;   // newest frame, frameBytes()
    bool m_newFrame = false;
    std::atomic<uint64_t> m_framesReceived{0};
    uint64_t m_framesAtLastTake = 0;
    std::atomic<bool> m_online{false};
};
