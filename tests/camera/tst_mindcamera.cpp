// MindCamera over the simulated MVCAMSDK: enumeration, open sequence, setting mappings,
// frames, loss and reconnection, factory defaults.
#include "camera/mindcamera.h"
#include "params/sysparam.h"
#include "simcalls.h"

#include <QtTest>

#include <memory>

class TestMindCamera : public QObject {
    Q_OBJECT
private slots:
    void init();
    void enumerateAndCreate();
    void openSequence_data();
    void openSequence();
    void openFailure();
    void settingMappings_data();
    void settingMappings();
    void autoExposure();
    void colourFrameIsBgr0();
    void monochromeSensorInColourMode();
    void oversizedFrameDropped();
    void connectionStatus();
    void reconnectBySerial();
    void readDefaults();

private:
    std::unique_ptr<MindCamera> openCamera(int device, bool colour);
};

void TestMindCamera::init()
{
    // QtTest calls init before every test function, so each test starts with no simulated devices,
    // recorded calls, faults or values left by the one before.
    MindSim_Reset();
}

std::unique_ptr<MindCamera> TestMindCamera::openCamera(int device, bool colour)
{
    // A prototype camera only enumerates and creates. Each test adds devices to the simulator
    // before calling this helper.
    MindCamera proto;
    const QList<CameraDescriptor> found = proto.enumerate();
    // Returns null when the index is past the enumerated devices or when open fails, so callers
    // QVERIFY the result before using it.
    if (device >= found.size())
        return nullptr;
    // The static_cast assumes that create on a MindCamera returns a MindCamera.
    std::unique_ptr<MindCamera> cam(static_cast<MindCamera *>(proto.create(found[device])));
    // The colour mode must be set before open, because open sends the media type and ISP output
    // format calls for it (see openSequence_data).
    cam->setColorMode(colour);
    if (!cam->open())
        return nullptr;
    return cam;
}

void TestMindCamera::enumerateAndCreate()
{
    MindSim_AddDevice("MIND-0001", 0, 64, 32);
    // A serial filling all 32 bytes of the record comes without a terminating zero.
    const QByteArray full(32, 'S');
    // The serial is 36 bytes, longer than the 32-byte record, so the descriptor and serialNumber
    // must hold exactly the first 32 bytes and nothing past them.
    MindSim_AddDevice((full + "TAIL").constData(), 1, 16, 8);
    MindCamera proto;
    const QList<CameraDescriptor> found = proto.enumerate();
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].interfaceId, QStringLiteral("mindcamera_IID"));
    QCOMPARE(QByteArray(found[0].serial), QByteArray("MIND-0001"));
    QCOMPARE(found[1].deviceIndex, 1);
    QCOMPARE(QByteArray(found[1].serial), full);
    std::unique_ptr<CameraInterface> cam(proto.create(found[1]));
    QVERIFY(cam->open());
    QCOMPARE(cam->serialNumber(), QString::fromLatin1(full));
    QCOMPARE(cam->cameraKind(), 1);
}

void TestMindCamera::openSequence_data()
{
    QTest::addColumn<bool>("monochrome");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<QStringList>("format");
    // Each row gives the format calls that open sends between the resolution call and the
    // online-detect call. A monochrome sensor gets no media type call but ends with
    // CameraSetMonochrome 0.
    QTest::newRow("colour sensor, colour mode") << false << true
        << QStringList{"CameraSetMediaType 0", "CameraSetIspOutFormat RGB8"};
    QTest::newRow("colour sensor, grey mode") << false << false
        << QStringList{"CameraSetMediaType 1", "CameraSetIspOutFormat Mono8"};
    QTest::newRow("monochrome sensor") << true << false
        << QStringList{"CameraSetIspOutFormat Mono8", "CameraSetMonochrome 0"};
}

void TestMindCamera::openSequence()
{
    QFETCH(bool, monochrome);
    QFETCH(bool, colour);
    QFETCH(QStringList, format);
    MindSim_AddDevice("MIND-0001", monochrome, 640, 480);
    auto cam = openCamera(0, colour);
    QVERIFY(cam);
    // The device's 640 x 480 size from AddDevice appears twice in the resolution call.
    QStringList expected{"CameraInit", "CameraSetImageResolution 255 0 0 640 480 640 480"};
    // The whole list is compared, so the order matters: online detection every 500, auto exposure
    // off and wide dynamic range off come after the format calls.
    expected << format << "CameraCommonCall set_online_detect_interval(500)"
             << "CameraSetAeState 0" << "CameraCommonCall set_awdr_enable(false)";
    QCOMPARE(mindCalls(0), expected);
    int w = 0, h = 0;
    cam->imageSize(w, h);
    QCOMPARE(w, 640);
    QCOMPARE(h, 480);
    // A colour frame takes 4 bytes per pixel (B, G, R, 0, as colourFrameIsBgr0 shows) and grey
    // takes 1. That gives 1228800 and 307200 bytes for 640 x 480.
    QCOMPARE(cam->frameBytes(), 640 * 480 * (colour ? 4 : 1));
    QCOMPARE(cam->isColorCapable(), !monochrome);
    QVERIFY(cam->isOnline());
}

void TestMindCamera::openFailure()
{
    MindSim_AddDevice("MIND-0001", 0, 64, 32);
    MindSim_SetOpenFailure(0, 1);
    QVERIFY(!openCamera(0, false));
    // A failed open must leave the simulated device closed.
    QVERIFY(!MindSim_IsOpen(0));
}

void TestMindCamera::settingMappings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<QStringList>("calls");
    // Ranges of the device below: sharpness 10..310 (step 3), contrast 0..400 (step 2),
    // gamma 0..1000 (step 4), gain 100..740.
    QTest::newRow("exposure ms to us") << "exposure" << 15 << false << QStringList{"CameraSetExposureTime 15000"};
    // Gain 0..64 maps linearly onto 100..740. For 32: 100 + 32 * 640 / 64 = 420.
    QTest::newRow("gain 64 = maximum") << "gain" << 64 << false << QStringList{"CameraSetAnalogGain 740"};
    QTest::newRow("gain 0 = minimum") << "gain" << 0 << false << QStringList{"CameraSetAnalogGain 100"};
    QTest::newRow("gain 32") << "gain" << 32 << false << QStringList{"CameraSetAnalogGain 420"};
    // 10 + 5 * 3 = 25. Contrast 100 * 2 = 200, and gamma 250 * 4 = 1000 reaches the top of its
    // range.
    QTest::newRow("sharpness steps of 3") << "sharpness" << 5 << false << QStringList{"CameraSetSharpness 25"};
    QTest::newRow("contrast steps of 2") << "contrast" << 100 << false << QStringList{"CameraSetContrast 200"};
    QTest::newRow("gamma steps of 4") << "gamma" << 250 << false << QStringList{"CameraSetGamma 1000"};
    QTest::newRow("frame speed, grey") << "speed" << 3 << false << QStringList{"CameraSetFrameSpeed 3"};
    // In colour mode the frame speed sent is one above the value asked for.
    QTest::newRow("frame speed, colour + 1") << "speed" << 3 << true << QStringList{"CameraSetFrameSpeed 4"};
    QTest::newRow("trigger on") << "trigger" << 1 << false << QStringList{"CameraSetTriggerMode 2"};
    QTest::newRow("trigger off") << "trigger" << 0 << false << QStringList{"CameraSetTriggerMode 0"};
    // setMirror(true, false) sends one call per direction: direction 0 set to 1 and direction 1
    // set to 0.
    QTest::newRow("mirror") << "mirror" << 1 << false << QStringList{"CameraSetMirror 0 1", "CameraSetMirror 1 0"};
    QTest::newRow("wide dynamic range on") << "wdr" << 1 << false << QStringList{"CameraCommonCall set_awdr_enable(true)"};
    QTest::newRow("white balance") << "wb" << 0 << true << QStringList{"CameraSetOnceWB"};
}

void TestMindCamera::settingMappings()
{
    QFETCH(QString, setting);
    QFETCH(int, value);
    QFETCH(bool, colour);
    QFETCH(QStringList, calls);
    MindSim_AddDevice("MIND-0001", 0, 64, 32);
    MindSim_SetRanges(0, 10, 310, 0, 400, 0, 1000, 100, 740);
    auto cam = openCamera(0, colour);
    QVERIFY(cam);
    // Clears the open sequence, so the comparison sees only the calls of the single setter below.
    MindSim_ClearCalls(0);
    if (setting == "exposure") cam->setExposure(value);
    if (setting == "gain") cam->setGain(value);
    if (setting == "sharpness") cam->setSharpness(value);
    if (setting == "contrast") cam->setContrast(value);
    if (setting == "gamma") cam->setGamma(value);
    if (setting == "speed") cam->setFrameRate(value);
    if (setting == "trigger") cam->setExternalTrigger(value != 0);
    // Mirror ignores the row's value and always asks for horizontal only.
    if (setting == "mirror") cam->setMirror(true, false);
    if (setting == "wdr") cam->setWideDynamicRange(value != 0);
    if (setting == "wb") cam->whiteBalanceOnce();
    QCOMPARE(mindCalls(0), calls);
}

void TestMindCamera::autoExposure()
{
    MindSim_AddDevice("MIND-0001", 0, 64, 32);
    auto cam = openCamera(0, false);
    QVERIFY(cam);
    // The first two values are read back as exposure (23456) and gain (7).
    MindSim_SetValues(0, 23456, 7, 0, 0, 0);
    MindSim_ClearCalls(0);
    // Switching auto exposure on returns an empty object and sends the state, target, exposure
    // range and anti-flicker calls in this order.
    QVERIFY(cam->autoExposure(true).isEmpty());
    QCOMPARE(mindCalls(0), (QStringList{"CameraSetAeState 1", "CameraSetAeTarget 120",
                                        "CameraSetAeExposureRange 0 100000", "CameraSetAntiFlick 1"}));
    const QJsonObject answer = cam->autoExposure(false);
    // The exposure time comes back as the device reports it, 23456, not converted to milliseconds.
    QCOMPARE(answer.value("ExposureTime").toDouble(), 23456.0);
    QCOMPARE(answer.value("Gain").toInt(), 7);
}

void TestMindCamera::colourFrameIsBgr0()
{
    MindSim_AddDevice("MIND-0001", 0, 2, 1);
    auto cam = openCamera(0, true);
    QVERIFY(cam);
    QVERIFY(cam->startGrabbing());
    // A 2 x 1 RGB frame: 6 bytes, 3 per pixel.
    const uchar rgb[] = {10, 20, 30, 40, 50, 60};
    QCOMPARE(MindSim_PushFrame(0, rgb, sizeof rgb, 2, 1), 1);
    // Filling the buffer with 0xEE shows that all 8 output bytes (2 pixels x 4) are written.
    std::vector<uchar> out(8, 0xEE);
    QVERIFY(cam->grabFrame(out.data()));
    QCOMPARE(out, (std::vector<uchar>{30, 20, 10, 0, 60, 50, 40, 0}));
}

void TestMindCamera::monochromeSensorInColourMode()
{
    MindSim_AddDevice("MIND-0001", 1, 2, 1);
    auto cam = openCamera(0, true);
    QVERIFY(cam);
    cam->startGrabbing();
    const uchar grey[] = {5, 250};
    MindSim_PushFrame(0, grey, sizeof grey, 2, 1);
    std::vector<uchar> out(8, 0xEE);
    QVERIFY(cam->grabFrame(out.data()));
    // A grey sensor's value is copied into B, G and R, with a zero fourth byte.
    QCOMPARE(out, (std::vector<uchar>{5, 5, 5, 0, 250, 250, 250, 0}));
}

void TestMindCamera::oversizedFrameDropped()
{
    MindSim_AddDevice("MIND-0001", 0, 4, 2);
    auto cam = openCamera(0, true);
    QVERIFY(cam);
    cam->startGrabbing();
    // 64 x 64 x 3 = 12288 bytes, against frameBytes of 4 x 2 x 4 = 32. grabFrame must refuse the
    // frame rather than overrun the buffer.
    std::vector<uchar> big(64 * 64 * 3, 9);
    MindSim_PushFrame(0, big.data(), unsigned(big.size()), 64, 64);
    std::vector<uchar> out(size_t(cam->frameBytes()), 0);
    QVERIFY(!cam->grabFrame(out.data()));
    int count = 0;
    // The dropped frame is not counted either.
    QVERIFY(!cam->takeFrameCount(count));
}

void TestMindCamera::connectionStatus()
{
    MindSim_AddDevice("MIND-0001", 0, 4, 2);
    auto cam = openCamera(0, false);
    QVERIFY(cam);
    MindSim_SetConnection(0, 0);
    // Status 0 means offline.
    QVERIFY(!cam->isOnline());
    MindSim_SetConnection(0, 7);  // other statuses are ignored
    QVERIFY(!cam->isOnline());
    MindSim_SetConnection(0, 1);  // the SDK reconnected by itself
    QVERIFY(cam->isOnline());
}

void TestMindCamera::reconnectBySerial()
{
    MindSim_AddDevice("MIND-0001", 0, 4, 2);
    MindSim_AddDevice("MIND-0002", 0, 4, 2);
    auto cam = openCamera(1, false);
    QVERIFY(cam);
    cam->startGrabbing();
    // Device 1 disappears while grabbing.
    MindSim_SetPresent(1, 0);
    cam->stopAndClose();
    // Reconnect fails while the device is absent and the camera stays offline.
    QVERIFY(!cam->reconnect());
    QVERIFY(!cam->isOnline());
    MindSim_SetPresent(1, 1);
    // Once present again, the device is found by its serial MIND-0002. Grabbing resumes because it
    // was running before.
    QVERIFY(cam->reconnect());
    QVERIFY(cam->isOnline());
    QVERIFY(MindSim_IsPlaying(1));
    // Device 0 was listed first but is not opened, so reconnect does not simply take the first
    // device.
    QVERIFY(!MindSim_IsOpen(0));
}

void TestMindCamera::readDefaults()
{
    MindSim_AddDevice("MIND-0001", 0, 64, 32);
    // Sharpness range narrower than 100: step 0, so a set gives the minimum and the read
    // back gives 0.
    MindSim_SetRanges(0, 5, 50, 0, 400, 0, 1000, 100, 740);
    auto cam = openCamera(0, true);
    QVERIFY(cam);
    cam->startGrabbing();
    MindSim_ClearCalls(0);
    // 80 gives the minimum, 5, because the step is 0.
    cam->setSharpness(80);
    QCOMPARE(mindCalls(0), QStringList{"CameraSetSharpness 5"});

    // Exposure 42000, gain 420, sharpness 30, contrast 200 and gamma 500, matching the assertions
    // below.
    MindSim_SetValues(0, 42000, 420, 30, 200, 500);
    SysParam p = initialSysParam();
    p.autoExposureOn = 1;
    p.cameraSpeed = 2;
    MindSim_ClearCalls(0);
    // Results are written into index 2 of each parameter array.
    cam->readDefaults(&p, 2);
    const QStringList calls = mindCalls(0);
    QCOMPARE(calls.first(), QStringLiteral("CameraStop"));
    QVERIFY(calls.contains("CameraLoadParameter 255"));
    QVERIFY(calls.contains("CameraSetWbMode 0"));
    QVERIFY(calls.contains("CameraSetAeState 1"));
    QVERIFY(calls.contains("CameraSetFrameSpeed 0"));
    // The last calls restore the speed (cameraSpeed 2 + 1 in colour mode) and restart grabbing,
    // which was running before.
    QCOMPARE(calls.mid(calls.size() - 2), (QStringList{"CameraSetFrameSpeed 3", "CameraPlay"}));
    // 42000 us becomes 42 ms. Gain (420 - 100) * 64 / 640 = 32. Sharpness with step 0 reads 0.
    // Contrast 200 / 2 = 100 and gamma 500 / 4 = 125.
    QCOMPARE(p.exposeTime[2], 42);
    QCOMPARE(p.adjustPlus[2], 32);
    QCOMPARE(p.sharp[2], 0);
    QCOMPARE(p.contrast[2], 100);
    QCOMPARE(p.gamma[2], 125);
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMindCamera)
#include "tst_mindcamera.moc"
