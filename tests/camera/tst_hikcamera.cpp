// HikCamera over the MVCameraControl stand-in on Aravis: the in-process fake camera for the
// setting mappings, and the fake GigE Vision camera on 127.0.0.1 for the whole life of a
// camera: discover, open, set, frames, loss, reconnect.
#include "camera/cameradevicethread.h"
#include "camera/camerastation.h"
#include "camera/hikcamera.h"
#include "common/logcapture.h"
#include "params/sysparam.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// Reads a float feature's current value, plus its min and max when asked for; returns -1 if the
// read fails, and min and max are then left unset.
float floatFeature(void *handle, const char *name, float *min = nullptr, float *max = nullptr)
{
    MvFloatValue v{};
    if (MV_CC_GetFloatValue(handle, name, &v) != MV_OK)
        return -1;
    if (min)
        *min = v.min;
    if (max)
        *max = v.max;
    return v.current;
}

// v starts zeroed and the read's status is not checked; returns the current enum value.
unsigned enumFeature(void *handle, const char *name)
{
    MvEnumValue v{};
    MV_CC_GetEnumValue(handle, name, &v);
    return v.current;
}

// The same read as enumFeature, but returns the entry's symbol text, such as "Off" for GainAuto.
QByteArray enumEntry(void *handle, const char *name)
{
    MvEnumValue v{};
    MV_CC_GetEnumValue(handle, name, &v);
    return QByteArray(v.currentSymbol);
}

// Serial given to the fake GigE Vision camera process; tests find its descriptor by it and expect
// it in the loss record.
const char *kGvSerial = "MMFAKE0001";

// Polls a condition with side effects (grabFrame, pollFrame) until it holds once.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    // The condition is called once per pass and true returns at once. QTest::qWait processes
    // events during each 20 ms pause, so signals and timers run while polling, and false comes
    // back once timeoutMs has passed.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QTest::qWait(20);
    }
    return false;
}
}  // namespace

// Most tests use only the in-process fake; firstDeviceFailsSecondOpens and gigeLifeCycle also need
// the arv-fake-gv-camera-0.8 program and skip when it is missing.
class TestHikCamera : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void manufacturerFilter_data();
    void manufacturerFilter();
    void shortSerialOpensFirstDevice();
    void gainSteps_data();
    void gainSteps();
    void frameRateFactor_data();
    void frameRateFactor();
    void exposureAndDefaults();
    void colourFramesAreBgr0_data();
    void colourFramesAreBgr0();
    void callbackBounds_data();
    void callbackBounds();
    void firstDeviceFailsSecondOpens();
    void gigeLifeCycle();
    void cleanupTestCase();

private:
    std::unique_ptr<HikCamera> openFake(bool colour = false);
    bool startGvCamera();
    // The fake GigE Vision camera process, shared by the tests that start it and killed in
    // cleanupTestCase.
    QProcess m_gv;
};

void TestHikCamera::initTestCase()
{
    // Switched on once for all tests, so enumeration includes the in-process fake camera that
    // openFake looks for.
    MvSim_EnableFakeInterface();
}

void TestHikCamera::cleanupTestCase()
{
    // Stops the GigE Vision process if a test left it running, waiting up to 3 s for it to end.
    if (m_gv.state() != QProcess::NotRunning) {
        m_gv.kill();
        m_gv.waitForFinished(3000);
    }
}

void TestHikCamera::manufacturerFilter_data()
{
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Hik maker") << "Hikrobot" << true;
    QTest::newRow("GEV prefix of the stand-in") << "GEV:Basler" << true;
    // Matching is case-sensitive: this lower-case name is refused.
    QTest::newRow("case matters") << "hikvision gev" << false;
    QTest::newRow("other") << "Aravis" << false;
    QTest::newRow("empty") << "" << false;
}

void TestHikCamera::manufacturerFilter()
{
    QFETCH(QString, manufacturer);
    QFETCH(bool, accepted);
    QCOMPARE(HikCamera::acceptsManufacturer(manufacturer.toLatin1().constData()), accepted);
}

std::unique_ptr<HikCamera> TestHikCamera::openFake(bool colour)
{
    // Skips every device except the in-process fake and returns the first of those that opens, or
    // null if none does.
    HikCamera proto;
    const QList<CameraDescriptor> found = proto.enumerate();
    for (const CameraDescriptor &d : found) {
        if (QByteArray(d.serial) == "1") {  // the in-process fake camera
            std::unique_ptr<HikCamera> cam(static_cast<HikCamera *>(proto.create(d)));
            cam->setColorMode(colour);
            if (cam->open())
                return cam;
        }
    }
    return nullptr;
}

void TestHikCamera::shortSerialOpensFirstDevice()
{
    // A descriptor serial of fewer than 9 characters binds no device: open takes the first
    // device of the list that opens and adopts its serial.
    HikCamera proto;
    const QList<CameraDescriptor> found = proto.enumerate();
    QVERIFY(!found.isEmpty());
    CameraDescriptor d;
    // interfaceId is filled as enumerate would fill it, but the serial is too short to bind a
    // device.
    d.interfaceId = QString::fromLatin1(HikCamera::IID);
    d.setSerial("abc");
    std::unique_ptr<CameraInterface> cam(proto.create(d));
    QVERIFY(cam->open());
    QCOMPARE(cam->serialNumber(), QString::fromLatin1(found.first().serial));
    QVERIFY(cam->isOnline());
    cam->close();
}

void TestHikCamera::gainSteps_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<double>("fraction");
    QTest::newRow("64 = maximum") << 64 << 1.0;
    QTest::newRow("0 = minimum") << 0 << 0.0;
    QTest::newRow("32 = half") << 32 << 0.5;
}

void TestHikCamera::gainSteps()
{
    QFETCH(int, step);
    QFETCH(double, fraction);
    auto cam = openFake();
    QVERIFY(cam);
    // Automatic gain is switched on first, so the check below shows that setGain turns it off.
    QCOMPARE(MV_CC_SetEnumValueByString(cam->handle(), "GainAuto", "Continuous"), MV_OK);
    float min = 0, max = 0;
    floatFeature(cam->handle(), "Gain", &min, &max);
    QVERIFY(max > min);
    cam->setGain(step);
    // Steps 0 to 64 map linearly onto the device range and are rounded: with min 0 and max 15,
    // step 32 would give qRound(7.5) = 8.
    QCOMPARE(floatFeature(cam->handle(), "Gain"), float(qRound(min + (max - min) * fraction)));
    QCOMPARE(enumEntry(cam->handle(), "GainAuto"), QByteArray("Off"));  // automatic gain off
}

void TestHikCamera::frameRateFactor_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<double>("factor");
    // The rate set is the device maximum times the factor for the speed; speeds above 5 act as 5
    // and below 0 act as 0.
    QTest::newRow("0") << 0 << 1.0;
    QTest::newRow("2") << 2 << 0.5;
    QTest::newRow("5") << 5 << 0.125;
    QTest::newRow("7 clamps to 5") << 7 << 0.125;
    QTest::newRow("-1 clamps to 0") << -1 << 1.0;
}

void TestHikCamera::frameRateFactor()
{
    QFETCH(int, speed);
    QFETCH(double, factor);
    auto cam = openFake();
    QVERIFY(cam);
    float max = 0;
    floatFeature(cam->handle(), "AcquisitionFrameRate", nullptr, &max);
    QVERIFY(max > 0);
    cam->setFrameRate(speed);
    // The allowed difference is 1% of the maximum rate.
    QVERIFY(qAbs(floatFeature(cam->handle(), "AcquisitionFrameRate") - factor * max) < 0.01 * max);
}

void TestHikCamera::exposureAndDefaults()
{
    auto cam = openFake();
    QVERIFY(cam);
    cam->setExposure(20);
    // Exposure 20 is written to ExposureTime as 20000.
    QCOMPARE(floatFeature(cam->handle(), "ExposureTime"), 20000.0f);
    cam->setGain(64);

    SysParam p = initialSysParam();
    p.contrast[3] = 77;
    // -1 in exposure and gain proves readDefaults writes them, while contrast 77 must come through
    // unchanged.
    p.exposeTime[3] = -1;
    p.adjustPlus[3] = -1;
    cam->readDefaults(&p, 3);
    // Read back from the device: exposure in ms, gain as its step; contrast untouched.
    QCOMPARE(p.exposeTime[3], int(floatFeature(cam->handle(), "ExposureTime") / 1000));
    // Gain was set to step 64, the maximum, and reads back as 64.
    QCOMPARE(p.adjustPlus[3], 64);
    QCOMPARE(p.contrast[3], 77);
    // After readDefaults in grey mode, the device pixel format is Mono8.
    QCOMPARE(enumFeature(cam->handle(), "PixelFormat"), MV_PIXEL_MONO8);
}

void TestHikCamera::colourFramesAreBgr0_data()
{
    QTest::addColumn<uint>("pixelFormat");
    QTest::newRow("RGB8") << uint(MV_PIXEL_RGB8);
    QTest::newRow("Mono8 in colour mode") << uint(MV_PIXEL_MONO8);
}

void TestHikCamera::colourFramesAreBgr0()
{
    QFETCH(uint, pixelFormat);
    auto cam = openFake(true);
    QVERIFY(cam);
    QVERIFY(cam->isColorCapable());  // the fake's model name does not end in "M"
    // The pixel format is forced on the device after open, so the conversion is tested from each
    // source format.
    QCOMPARE(MV_CC_SetEnumValue(cam->handle(), "PixelFormat", pixelFormat), MV_OK);
    QVERIFY(cam->startGrabbing());
    // The 0xAB fill makes any pad byte the conversion fails to write fail the padding check.
    std::vector<uchar> frame(size_t(cam->frameBytes()), 0xAB);
    // Waits up to 10 s; grabFrame keeps returning false until a frame has arrived.
    QVERIFY(waitFor([&] { return cam->grabFrame(frame.data()); }, 10000));
    cam->stopGrabbing();
    // Every fourth byte is the padding 0; a grey source gives blue = green = red.
    bool padding = true, grey = true, nonZero = false;
    for (size_t i = 0; i + 3 < frame.size(); i += 4) {
        padding = padding && frame[i + 3] == 0;
        grey = grey && frame[i] == frame[i + 1] && frame[i + 1] == frame[i + 2];
        nonZero = nonZero || frame[i] || frame[i + 1] || frame[i + 2];
    }
    QVERIFY(padding);
    QVERIFY(nonZero);
    if (pixelFormat == MV_PIXEL_MONO8)
        QVERIFY(grey);
}

void TestHikCamera::callbackBounds_data()
{
    QTest::addColumn<bool>("colour");
    QTest::addColumn<uint>("pixelType");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("first");  // first byte of the frame, -1 = not checked
    // The fake camera opens at 512 x 512.
    QTest::newRow("grey, longer frame cut to the buffer") << false << uint(MV_PIXEL_MONO8) << 1024 << 1024 << true << 40;
    // In grey mode an RGB8 pixel of 30, 60, 90 becomes the single grey byte 54.
    QTest::newRow("grey mode, RGB8 frame turned grey") << false << uint(MV_PIXEL_RGB8) << 512 << 512 << true << 54;
    // In colour mode 1024 x 1024 x 3 bytes exceed the 512 x 512 x 4 buffer, so the whole frame is
    // dropped and grabFrame returns false.
    QTest::newRow("colour, oversized frame refused") << true << uint(MV_PIXEL_RGB8) << 1024 << 1024 << false << -1;
    // A fitting RGB8 frame is stored as blue, green, red, 0, so its first byte is 90.
    QTest::newRow("colour, fitting frame") << true << uint(MV_PIXEL_RGB8) << 512 << 512 << true << 90;
}

void TestHikCamera::callbackBounds()
{
    QFETCH(bool, colour);
    QFETCH(uint, pixelType);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, taken);
    QFETCH(int, first);
    auto cam = openFake(colour);
    QVERIFY(cam);
    // Open sizes the buffer at 512 x 512 with 1 byte per pixel in grey mode and 4 in colour mode.
    QCOMPARE(cam->frameBytes(), 512 * 512 * (colour ? 4 : 1));
    // Bytes per source pixel: 1 for Mono8, 3 for RGB8.
    const int bpp = pixelType == MV_PIXEL_MONO8 ? 1 : 3;
    std::vector<uchar> data(size_t(width) * size_t(height) * size_t(bpp));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = bpp == 1 ? 40 : uchar(30 * (1 + i % 3));  // r 30, g 60, b 90
    MvFrameInfo info{};
    info.width = (unsigned short)width;
    info.height = (unsigned short)height;
    info.pixelType = pixelType;
    info.frameLength = unsigned(data.size());
    // Calls the SDK image callback directly, with the camera as its user pointer, so frames of any
    // size can be fed without the device.
    HikCamera::imageCallback(data.data(), &info, cam.get());
    // The destination has guard bytes behind frameBytes that must stay untouched.
    std::vector<uchar> dest(size_t(cam->frameBytes()) + 64, 0xEE);
    QCOMPARE(cam->grabFrame(dest.data()), taken);
    // The 64 guard bytes stay 0xEE in every row, so no row writes past frameBytes.
    QCOMPARE(std::vector<uchar>(dest.end() - 64, dest.end()), std::vector<uchar>(64, 0xEE));
    if (first >= 0)
        QCOMPARE(int(dest[0]), first);
    if (colour && taken)
        QCOMPARE((std::vector<uchar>(dest.begin(), dest.begin() + 4)), (std::vector<uchar>{90, 60, 30, 0}));
}

void TestHikCamera::firstDeviceFailsSecondOpens()
{
    if (!startGvCamera())
        QSKIP("arv-fake-gv-camera-0.8 is not installed");
    HikCamera proto;
    QList<CameraDescriptor> found;
    // Waits up to 15 s until both the in-process fake and the GigE Vision camera are listed.
    QVERIFY(waitFor([&] { return (found = proto.enumerate()).size() >= 2; }, 15000));
    // Another user holds the first device: a camera without a device of its own (serial
    // shorter than 9 characters) logs the refusal and opens the second one.
    MvDeviceInfoList list{};
    MV_CC_EnumDevices(MV_GIGE_DEVICE | MV_USB_DEVICE, &list);
    void *holder = nullptr;
    // This handle keeps device 0 open until DestroyHandle at the end, so the camera under test
    // cannot open it.
    QCOMPARE(MV_CC_CreateHandle(&holder, list.devices[0]), MV_OK);
    QCOMPARE(MV_CC_OpenDevice(holder, 1, 0), MV_OK);
    LogCapture log;
    CameraDescriptor d;
    d.setSerial("short");
    std::unique_ptr<CameraInterface> cam(proto.create(d));
    QVERIFY(cam->open());
    QCOMPARE(cam->serialNumber(), QString::fromLatin1(found[1].serial));
    // The refused open is logged with the SDK error code before the next device is tried.
    QVERIFY(log.contains(QStringLiteral("camera open error : 80000203")));
    cam->close();
    // Releasing the holder lets later tests open device 0 again.
    MV_CC_DestroyHandle(holder);
}

bool TestHikCamera::startGvCamera()
{
    // A process already started by an earlier test is reused.
    if (m_gv.state() == QProcess::Running)
        return true;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("arv-fake-gv-camera-0.8"));
    // A missing executable makes the calling test skip.
    if (program.isEmpty())
        return false;
    m_gv.setProgram(program);
    // The fake camera serves on the loopback address with the fixed serial kGvSerial.
    m_gv.setArguments({QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-s"),
                       QString::fromLatin1(kGvSerial)});
    m_gv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_gv.start();
    // Waits only for the process to start, not for the camera to be discoverable; callers poll
    // enumerate for that.
    return m_gv.waitForStarted(5000);
}

void TestHikCamera::gigeLifeCycle()
{
    if (!startGvCamera())
        QSKIP("arv-fake-gv-camera-0.8 is not installed");

    // Discover: the fake GigE Vision camera answers on 127.0.0.1.
    HikCamera proto;
    CameraDescriptor gv;
    QVERIFY(waitFor(
        [&] {
            for (const CameraDescriptor &d : proto.enumerate())
                if (QByteArray(d.serial) == kGvSerial) {
                    gv = d;
                    return true;
                }
            return false;
        },
        15000));
    // The descriptor's name holds the camera's IP address.
    QCOMPARE(QByteArray(gv.name), QByteArray("127.0.0.1"));

    auto *cam = static_cast<HikCamera *>(proto.create(gv));
    QVERIFY(cam->open());
    SysParam active = initialSysParam();
    SysParam edit = initialSysParam();
    // Exposure 12 and gain step 64 give values that are easy to read back: 12000 and the gain
    // maximum.
    active.exposeTime[0] = 12;
    active.adjustPlus[0] = 64;
    active.cameraSpeed = 0;
    active.useExternalTrigger = 0;
    CameraStation station(0, cam);
    station.setParamSources(&active, &edit);
    QStringList records;
    station.setRecordCallback([&](const QString &line) { records << line; });
    QSignalSpy lost(&station, &CameraStation::sigCameraLost);
    QSignalSpy back(&station, &CameraStation::sigCameraReconnected);
    station.start();
    // Waits up to 10 s for the device thread to go idle before features are read.
    QVERIFY(station.deviceThread()->waitIdle(10000));

    // Settings reached the device, frames arrive through grabFrame.
    float min = 0, max = 0;
    QCOMPARE(floatFeature(cam->handle(), "ExposureTime"), 12000.0f);
    QCOMPARE(floatFeature(cam->handle(), "Gain", &min, &max), max);
    // pollFrame is called until it takes a frame, and frameCounter must then show at least one.
    QVERIFY(waitFor([&] { return station.pollFrame(); }, 10000));
    QVERIFY(station.frameCounter >= 1);

    // The camera goes away: the health timer records the loss.
    m_gv.kill();
    m_gv.waitForFinished(3000);
    QElapsedTimer sinceKill;
    sinceKill.start();
    qint64 lossMs = -1;
    // Records the time from the kill to the loss signal for the info line below.
    connect(&station, &CameraStation::sigCameraLost, this, [&] { lossMs = sinceKill.elapsed(); });
    // Runs the event loop for up to 5 s until exactly one loss signal has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    qInfo("loss detected %lld ms after the camera stopped", lossMs);
    QVERIFY(!station.cameraOnline);
    // The first record line names the lost camera's serial.
    QVERIFY(records.first().contains(QString::fromLatin1(kGvSerial)));

    // It comes back: reconnect succeeds and the settings are pushed again (the new process
    // starts from its own defaults, so the values read back prove the push).
    QVERIFY(startGvCamera());
    // Allows up to 20 s for the station to reconnect to the restarted process.
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 20000);
    QVERIFY(station.cameraOnline);
    // Waits for the device thread to finish pushing the settings again before the features are
    // read.
    QVERIFY(station.deviceThread()->waitIdle(10000));
    QCOMPARE(floatFeature(cam->handle(), "ExposureTime"), 12000.0f);
    QCOMPARE(floatFeature(cam->handle(), "Gain", &min, &max), max);
    QVERIFY(waitFor([&] { return station.pollFrame(); }, 10000));
}

QTEST_GUILESS_MAIN(TestHikCamera)
#include "tst_hikcamera.moc"
