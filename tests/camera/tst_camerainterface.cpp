// The frame hand-over every backend shares, and the simulated camera.
#include "camera/camerainterface.h"
#include "camera/simulatecamera.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {
// A camera whose "SDK callback" the test calls directly.
class TestCamera : public CameraInterface {
public:
    // Width, height and colour mode are set before the frame buffer is allocated. The buffer's
    // size follows from them, so a grey 2×2 camera holds 4 bytes.
    TestCamera(int w, int h, bool colour)
    {
        m_width = w;
        m_height = h;
        setColorMode(colour);
        allocateFrameBuffer();
    }
    QString interfaceId() const override { return QStringLiteral("test_IID"); }
    // Returns 1, while the simulated camera reports 0.
    int cameraKind() const override { return 1; }
    // Stands in for the SDK callback and hands the bytes and their count to storeFrame.
    void deliver(const std::vector<uchar> &data) { storeFrame(data.data(), data.size()); }
    // Lets rgbExpansion reach the base's expandRgbToBgr0 directly.
    static size_t expand(const uchar *rgb, size_t n, uchar *out, size_t outBytes)
    {
        return expandRgbToBgr0(rgb, n, out, outBytes);
    }
};

// Uses 8-bit grey, so each pixel is one byte, which matches a grey camera's frameBytes.
QImage greyImage(int w, int h, int value)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(value);
    return image;
}
}  // namespace

class TestCameraInterface : public QObject {
    Q_OBJECT
private slots:
    void descriptorDefaults();
    void grabFrameTwice();
    void newestFrameOnly();
    void oversizedFrameStaysInBuffer();
    void takeFrameCount();
    void rgbExpansion();

    void simulatedEnumerate();
    void simulatedReplayAlternates();
    void simulatedKeepsImageOnBadFile_data();
    void simulatedKeepsImageOnBadFile();
    void simulatedColour();
    void simulatedContract();

private:
    void writeTemplate(const QString &dir, int n, const QImage &image);
};

void TestCameraInterface::descriptorDefaults()
{
    // A fresh descriptor has both indices at -1, empty ids and an empty serial.
    CameraDescriptor d;
    QCOMPARE(d.deviceIndex, -1);
    QCOMPARE(d.deviceNumber, -1);
    QVERIFY(d.interfaceId.isEmpty() && d.channel.isEmpty());
    QCOMPARE(d.serial[0], '\0');
    d.setSerial(QByteArray(100, 'x'));  // cut to 63 characters and terminated
    QCOMPARE(int(qstrlen(d.serial)), 63);
}

void TestCameraInterface::grabFrameTwice()
{
    TestCamera cam(4, 2, false);
    std::vector<uchar> dest(8, 0);
    cam.deliver({1, 2, 3, 4, 5, 6, 7, 8});
    QVERIFY(cam.grabFrame(dest.data()));
    QVERIFY(!cam.grabFrame(dest.data()));  // no new frame in between
    QCOMPARE(dest, (std::vector<uchar>{1, 2, 3, 4, 5, 6, 7, 8}));  // keeps the last frame
}

void TestCameraInterface::newestFrameOnly()
{
    TestCamera cam(2, 2, false);
    std::vector<uchar> dest(4, 0);
    cam.deliver({1, 1, 1, 1});
    // Two deliveries come before one grab. Only the newest frame is kept, and the older one is
    // overwritten rather than queued.
    cam.deliver({9, 9, 9, 9});
    QVERIFY(cam.grabFrame(dest.data()));
    QCOMPARE(dest, (std::vector<uchar>{9, 9, 9, 9}));
}

void TestCameraInterface::oversizedFrameStaysInBuffer()
{
    // A frame larger than the buffer is cut to the buffer; the destination gets exactly
    // frameBytes, the guard bytes behind it stay untouched.
    TestCamera cam(2, 2, false);
    // A 1000-byte frame goes into a 4-byte buffer. The destination has the 4 frame bytes plus 16
    // guard bytes set to 0xEE.
    cam.deliver(std::vector<uchar>(1000, 7));
    std::vector<uchar> dest(4 + 16, 0xEE);
    QVERIFY(cam.grabFrame(dest.data()));
    QCOMPARE(std::vector<uchar>(dest.begin(), dest.begin() + 4), std::vector<uchar>(4, 7));
    QCOMPARE(std::vector<uchar>(dest.begin() + 4, dest.end()), std::vector<uchar>(16, 0xEE));
    // A shorter frame fills only its own bytes.
    cam.deliver({1, 2});
    QVERIFY(cam.grabFrame(dest.data()));
    // The last two bytes, 7 and 7, are still from the cut frame, so the buffer is not cleared
    // between frames.
    QCOMPARE(std::vector<uchar>(dest.begin(), dest.begin() + 4), (std::vector<uchar>{1, 2, 7, 7}));
}

void TestCameraInterface::takeFrameCount()
{
    TestCamera cam(1, 1, false);
    int count = -1;
    // With nothing delivered, takeFrameCount returns false and sets the count to 0. After three
    // deliveries it returns true with 3 and resets the count.
    QVERIFY(!cam.takeFrameCount(count));
    QCOMPARE(count, 0);
    for (int i = 0; i < 3; ++i)
        cam.deliver({uchar(i)});
    QVERIFY(cam.takeFrameCount(count));
    QCOMPARE(count, 3);
    QVERIFY(!cam.takeFrameCount(count));
    QCOMPARE(count, 0);
}

void TestCameraInterface::rgbExpansion()
{
    // Two RGB pixels become B,G,R,0 each, giving 8 bytes. The 4 guard bytes behind them stay 0xEE.
    const uchar rgb[] = {10, 20, 30, 40, 50, 60};
    uchar out[8 + 4];
    std::memset(out, 0xEE, sizeof out);
    QCOMPARE(TestCamera::expand(rgb, sizeof rgb, out, 8), size_t(8));
    const uchar expected[] = {30, 20, 10, 0, 60, 50, 40, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 12),
             QByteArray(reinterpret_cast<const char *>(expected), 12));
    // The output bound wins over the input length.
    QCOMPARE(TestCamera::expand(rgb, sizeof rgb, out, 4), size_t(4));
}

void TestCameraInterface::simulatedEnumerate()
{
    SimulateCamera proto;
    const QList<CameraDescriptor> list = proto.enumerate();
    // enumerate lists two simulated cameras, each with its own index and serial.
    QCOMPARE(list.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(list[i].deviceIndex, i);
        QCOMPARE(list[i].deviceNumber, -1);
        QCOMPARE(list[i].interfaceId, QStringLiteral("simulatecamera_IID"));
        // Their own serials: a demo's set-up binds them (no lost-camera question at its start).
        QCOMPARE(list[i].serialText(), QStringLiteral("simulated-camera-%1").arg(i + 1));
    }
}

void TestCameraInterface::writeTemplate(const QString &dir, int n, const QImage &image)
{
    QDir().mkpath(dir);
    QVERIFY(image.save(QStringLiteral("%1/template%2.bmp").arg(dir).arg(n)));
}

void TestCameraInterface::simulatedReplayAlternates()
{
    QTemporaryDir tmp;
    // Camera 0 replays cammer15 and camera 1 replays cammer25. Camera 0 alternates template0 and
    // template1 (10, 200, 10), while camera 1 has only template0 (77).
    writeTemplate(tmp.filePath(QStringLiteral("cammer15")), 0, greyImage(1920, 1080, 10));
    writeTemplate(tmp.filePath(QStringLiteral("cammer15")), 1, greyImage(1920, 1080, 200));
    writeTemplate(tmp.filePath(QStringLiteral("cammer25")), 0, greyImage(1920, 1080, 77));

    SimulateCamera proto;
    proto.setFolder(tmp.path());  // the working directory the pictures are replayed from
    const QList<CameraDescriptor> list = proto.enumerate();
    std::unique_ptr<CameraInterface> cam0(proto.create(list[0]));
    std::unique_ptr<CameraInterface> cam1(proto.create(list[1]));
    QVERIFY(cam0->open() && cam1->open());
    // A grey 1920×1080 frame takes one byte per pixel.
    QCOMPARE(cam0->frameBytes(), 1920 * 1080);
    std::vector<uchar> dest(size_t(cam0->frameBytes()), 1);
    for (int expected : {10, 200, 10}) {
        cam0->softTrigger();
        QVERIFY(!cam0->grabFrame(dest.data()));  // never reports a new frame, copies anyway
        QCOMPARE(int(dest[0]), expected);
        QCOMPARE(int(dest.back()), expected);
    }
    cam1->softTrigger();
    QVERIFY(!cam1->grabFrame(dest.data()));
    QCOMPARE(int(dest[500]), 77);
}

void TestCameraInterface::simulatedKeepsImageOnBadFile_data()
{
    QTest::addColumn<QString>("second");
    // The second template is either missing, 640×480 instead of 1920×1080, or RGB32 instead of
    // grey.
    QTest::newRow("missing") << QString();
    QTest::newRow("wrong size") << QStringLiteral("size");
    QTest::newRow("wrong depth") << QStringLiteral("depth");
}

void TestCameraInterface::simulatedKeepsImageOnBadFile()
{
    QFETCH(QString, second);
    QTemporaryDir tmp;
    writeTemplate(tmp.filePath(QStringLiteral("cammer15")), 0, greyImage(1920, 1080, 33));
    if (second == QLatin1String("size"))
        writeTemplate(tmp.filePath(QStringLiteral("cammer15")), 1, greyImage(640, 480, 99));
    else if (second == QLatin1String("depth")) {
        QImage rgb(1920, 1080, QImage::Format_RGB32);
        rgb.fill(Qt::white);
        writeTemplate(tmp.filePath(QStringLiteral("cammer15")), 1, rgb);
    }
    SimulateCamera proto;
    proto.setFolder(tmp.path());  // the working directory the pictures are replayed from
    std::unique_ptr<CameraInterface> cam(proto.create(proto.enumerate().first()));
    QVERIFY(cam->open());
    std::vector<uchar> dest(size_t(cam->frameBytes()), 1);
    cam->softTrigger();
    cam->softTrigger();  // the bad file leaves the previous image in place
    cam->grabFrame(dest.data());
    QCOMPARE(int(dest[0]), 33);
    QCOMPARE(int(dest.back()), 33);
    // The counter moves past the bad file anyway, so two triggers bring it back to 0.
    QCOMPARE(static_cast<SimulateCamera *>(cam.get())->imageCounter(), 0);  // toggled twice
}

void TestCameraInterface::simulatedColour()
{
    QTemporaryDir tmp;
    QImage colour(1920, 1080, QImage::Format_RGB32);
    colour.fill(QColor(30, 20, 10));  // stored B,G,R,0xFF in memory
    writeTemplate(tmp.filePath(QStringLiteral("cammer15")), 0, colour);
    SimulateCamera proto;
    proto.setFolder(tmp.path());  // the working directory the pictures are replayed from
    std::unique_ptr<CameraInterface> cam(proto.create(proto.enumerate().first()));
    cam->setColorMode(true);
    QVERIFY(cam->open());
    // Colour mode set before open() gives 4 bytes per pixel.
    QCOMPARE(cam->frameBytes(), 1920 * 1080 * 4);
    std::vector<uchar> dest(size_t(cam->frameBytes()), 0);
    auto *sim = static_cast<SimulateCamera *>(cam.get());
    // No picture is loaded until the first trigger.
    QVERIFY(!sim->hasPicture());
    cam->softTrigger();
    QVERIFY(sim->hasPicture());
    cam->grabFrame(dest.data());
    // The frame takes the image's bytes as stored, so the first three are 10, 20 and 30.
    QCOMPARE(int(dest[0]), 10);
    QCOMPARE(int(dest[1]), 20);
    QCOMPARE(int(dest[2]), 30);
    // Each picture handed out is a frame of the frame rate.
    cam->grabFrame(dest.data());
    int count = -1;
    QVERIFY(cam->takeFrameCount(count));
    // Both grabs are counted even though neither reports a new frame. Unlike TestCamera, the
    // simulator returns true when the count is 0.
    QCOMPARE(count, 2);
    QVERIFY(cam->takeFrameCount(count));
    QCOMPARE(count, 0);
}

void TestCameraInterface::simulatedContract()
{
    SimulateCamera proto;
    std::unique_ptr<CameraInterface> cam(proto.create(proto.enumerate().first()));
    QVERIFY(cam->open());
    // No folder is set, so there are no pictures to replay.
    QVERIFY(cam->startGrabbing());
    // No picture loaded (no stored pictures): no frames counted, and still never lost.
    std::vector<uchar> dest(size_t(cam->frameBytes()), 0);
    QVERIFY(!cam->grabFrame(dest.data()));
    int count = 42;
    QVERIFY(cam->takeFrameCount(count));
    QCOMPARE(count, 0);
    QVERIFY(cam->isOnline());
    // The simulated camera always reports itself online, so reconnect returns false. It reports
    // kind 0, has no serial and answers 0.0 to a thermal query.
    QVERIFY(!cam->reconnect());
    QCOMPARE(cam->cameraKind(), 0);
    QVERIFY(cam->serialNumber().isEmpty());
    QCOMPARE(cam->queryThermal(QJsonObject{{"detect", 0}, {"funcNO", 1}}), 0.0);
}

QTEST_GUILESS_MAIN(TestCameraInterface)
#include "tst_camerainterface.moc"
