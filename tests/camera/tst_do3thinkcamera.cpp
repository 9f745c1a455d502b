// Do3thinkCamera over the simulated DVPCamera SDK: enumeration, open sequence, grabbing
// states, setting mappings, frame skip, colour frames, loss, reconnection, factory defaults.
#include "camera/do3thinkcamera.h"
#include "params/sysparam.h"
#include "common/logcapture.h"
#include "simcalls.h"

#include <QtTest>

#include <memory>

// Each private slot is a Qt Test function, run in declaration order with init before each one; a
// slot with a _data partner runs once per row of that table.
class TestDo3thinkCamera : public QObject {
    Q_OBJECT
private slots:
    void init();
    void enumerateFailures();
    void enumerateAppends();
    void openSequence();
    void grabbingStates();
    void settingMappings_data();
    void settingMappings();
    void frameSkip_data();
    void frameSkip();
    void colourFrames_data();
    void colourFrames();
    void shortFrameBounded();
    void lossAndReopenByName();
    void readDefaults();

private:
    std::unique_ptr<Do3thinkCamera> openCamera(int index, bool colour);
};

// Resets the simulated SDK before every test function and every data row, so each one starts from
// the simulator's reset state.
void TestDo3thinkCamera::init()
{
    DvpSim_Reset();
}

// Enumerates through a throwaway prototype and builds the camera from the chosen descriptor;
// returns null if too few devices were found or if open fails. Colour mode is set before open, so
// the open sequence and frame size follow it.
std::unique_ptr<Do3thinkCamera> TestDo3thinkCamera::openCamera(int index, bool colour)
{
    Do3thinkCamera proto;
    const QList<CameraDescriptor> found = proto.enumerate();
    if (index >= found.size())
        return nullptr;
    // The unique_ptr owns the created camera and deletes it when the test ends.
    std::unique_ptr<Do3thinkCamera> cam(static_cast<Do3thinkCamera *>(proto.create(found[index])));
    cam->setColorMode(colour);
    if (!cam->open())
        return nullptr;
    return cam;
}

void TestDo3thinkCamera::enumerateFailures()
{
    DvpSim_AddDevice("DVP-A", "dvpA", 4, 2);
    DvpSim_AddDevice("DVP-B", "dvpB", 4, 2);
    DvpSim_AddDevice("DVP-C", "dvpC", 4, 2);
    LogCapture log;
    // A refresh failure makes the whole enumeration return an empty list and log the find failure.
    DvpSim_SetRefreshFailure(1);
    Do3thinkCamera proto;
    QVERIFY(proto.enumerate().isEmpty());
    QVERIFY(log.contains("Do3thinkCamera find camera fail"));
    DvpSim_SetRefreshFailure(0);
    // With refresh working again, one device fails to enumerate (DVP-B, as the serials checked
    // below show); it is logged and dropped while the others are kept.
    DvpSim_SetEnumFailure(1, 1);
    const QList<CameraDescriptor> found = proto.enumerate();
    QCOMPARE(found.size(), 2);  // the unreadable device is skipped
    QVERIFY(log.contains("Do3thinkCamera Enumerate fail!"));
    QCOMPARE(QByteArray(found[0].serial), QByteArray("DVP-A"));
    QCOMPARE(QByteArray(found[1].serial), QByteArray("DVP-C"));
    // DVP-C, third in the SDK, gets the index right after DVP-A's, so indexes number the kept
    // records rather than SDK positions.
    QCOMPARE(found[1].deviceIndex, found[0].deviceIndex + 1);
    QCOMPARE(found[0].interfaceId, QStringLiteral("do3thinkcamera_IID"));
}

void TestDo3thinkCamera::enumerateAppends()
{
    // Eighteen devices, two more than one enumeration returns, with serials DVP-0 to DVP-17 and
    // open names dvp0 to dvp17.
    for (int i = 0; i < 18; ++i)
        DvpSim_AddDevice(QByteArray("DVP-").append(QByteArray::number(i)).constData(),
                         QByteArray("dvp").append(QByteArray::number(i)).constData(), 4, 2);
    Do3thinkCamera proto;
    const QList<CameraDescriptor> first = proto.enumerate();
    QCOMPARE(first.size(), 16);  // at most 16 devices
    const QList<CameraDescriptor> second = proto.enumerate();
    // The device list grows with every enumeration; indexes keep pointing at their record.
    QCOMPARE(second.first().deviceIndex, first.last().deviceIndex + 1);
    // A descriptor from the second pass still opens DVP-3, by its name dvp3, as the call log of
    // simulator slot 3 shows.
    std::unique_ptr<CameraInterface> cam(proto.create(second[3]));
    QVERIFY(cam->open());
    QCOMPARE(cam->serialNumber(), QStringLiteral("DVP-3"));
    QVERIFY(dvpCalls(3).first().startsWith("dvpOpenByName dvp3 1"));
}

void TestDo3thinkCamera::openSequence()
{
    DvpSim_AddDevice("DVP-A", "dvpA", 640, 480);
    auto cam = openCamera(0, true);
    QVERIFY(cam);
    // The whole list is compared, so any added, dropped or reordered SDK call in open fails here;
    // the event and stream callbacks are registered only after every setting.
    QCOMPARE(dvpCalls(0), (QStringList{"dvpOpenByName dvpA 1", "dvpSetGammaState 1",
                                       "dvpSetContrastState 1", "dvpSetSharpnessState 1",
                                       "dvpSetTargetFormat 10", "dvpSetConfigString HdrEnable false",
                                       "dvpSetAeOperation 0", "dvpSetLinkTimeout 500",
                                       "dvpRegisterEventCallback 7", "dvpRegisterStreamCallback 2"}));
    // Colour mode gives 4 bytes per pixel: 640 * 480 * 4 = 1,228,800 bytes.
    QCOMPARE(cam->frameBytes(), 640 * 480 * 4);
    QVERIFY(cam->isOnline());
    // The next open of device 0 is made to fail, so reopening after close must report false.
    DvpSim_SetOpenFailure(0, 1);
    cam->close();
    QVERIFY(!cam->open());
}

void TestDo3thinkCamera::grabbingStates()
{
    DvpSim_AddDevice("DVP-A", "dvpA", 4, 2);
    auto cam = openCamera(0, false);
    QVERIFY(cam);
    // Clearing the log drops the open calls, leaving only those made by the starts and stops
    // below.
    DvpSim_ClearCalls(0);
    QVERIFY(cam->startGrabbing());
    QVERIFY(cam->startGrabbing());  // already running: no second start
    cam->stopGrabbing();
    cam->stopGrabbing();            // already stopped: no second stop
    // One dvpStart and one dvpStop despite two calls each: start and stop reach the SDK only when
    // the state changes.
    QCOMPARE(dvpCalls(0), (QStringList{"dvpStart", "dvpStop"}));
    cam->close();
    // close leaves the camera unable to grab until it is opened again.
    QVERIFY(!cam->startGrabbing());  // not valid any more
}

void TestDo3thinkCamera::settingMappings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("calls");
    // Exposure is multiplied by 1000 on its way to the SDK: 8 becomes 8000.
    QTest::newRow("exposure") << "exposure" << 8 << QStringList{"dvpSetExposure 8000"};
    // Gain, sharpness, contrast and gamma reach the SDK unchanged.
    QTest::newRow("gain raw") << "gain" << 64 << QStringList{"dvpSetAnalogGain 64"};
    QTest::newRow("sharpness raw") << "sharpness" << 100 << QStringList{"dvpSetSharpness 100"};
    QTest::newRow("contrast raw") << "contrast" << 150 << QStringList{"dvpSetContrast 150"};
    QTest::newRow("gamma raw") << "gamma" << 250 << QStringList{"dvpSetGamma 250"};
    QTest::newRow("HDR off") << "wdr" << 0 << QStringList{"dvpSetConfigString HdrEnable false"};
    // Turning the external trigger on takes two calls: state first, then source.
    QTest::newRow("trigger on") << "trigger" << 1 << QStringList{"dvpSetTriggerState 1", "dvpSetTriggerSource 1"};
    // setMirror(true, true) makes no SDK call on this camera.
    QTest::newRow("mirror not applied") << "mirror" << 1 << QStringList{};
    // The frame rate is applied by dropping frames in software (see frameSkip), so the SDK sees
    // nothing.
    QTest::newRow("frame rate is no device call") << "speed" << 7 << QStringList{};
}

void TestDo3thinkCamera::settingMappings()
{
    QFETCH(QString, setting);
    QFETCH(int, value);
    QFETCH(QStringList, calls);
    DvpSim_AddDevice("DVP-A", "dvpA", 4, 2);
    auto cam = openCamera(0, false);
    QVERIFY(cam);
    // Only the calls of the single setter below remain in the log; an empty expected list means
    // that setter made no SDK call.
    DvpSim_ClearCalls(0);
    if (setting == "exposure") cam->setExposure(value);
    if (setting == "gain") cam->setGain(value);
    if (setting == "sharpness") cam->setSharpness(value);
    if (setting == "contrast") cam->setContrast(value);
    if (setting == "gamma") cam->setGamma(value);
    if (setting == "wdr") cam->setWideDynamicRange(value != 0);
    if (setting == "trigger") cam->setExternalTrigger(value != 0);
    if (setting == "mirror") cam->setMirror(true, true);
    if (setting == "speed") cam->setFrameRate(value);
    QCOMPARE(dvpCalls(0), calls);
}

void TestDo3thinkCamera::frameSkip_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("kept");
    // Kept frames are 16 / (speed + 1): speed 7 keeps one frame in eight, and 16 / 8 = 2.
    QTest::newRow("0 keeps all") << 0 << 16;
    QTest::newRow("1 keeps one of two") << 1 << 8;
    QTest::newRow("7 keeps one of eight") << 7 << 2;
}

void TestDo3thinkCamera::frameSkip()
{
    QFETCH(int, speed);
    QFETCH(int, kept);
    DvpSim_AddDevice("DVP-A", "dvpA", 4, 2);
    auto cam = openCamera(0, false);
    QVERIFY(cam);
    cam->setFrameRate(speed);
    QVERIFY(cam->startGrabbing());
    // Eight mono bytes fill the 4 x 2 device exactly, so every pushed frame is complete.
    const std::vector<uchar> frame(8, 1);
    for (int i = 0; i < 16; ++i)
        DvpSim_PushFrame(0, DVP_FORMAT_MONO8, frame.data(), 8, 4, 2);
    int count = 0;
    // count receives how many of the 16 pushed frames were kept.
    cam->takeFrameCount(count);
    QCOMPARE(count, kept);
}

void TestDo3thinkCamera::colourFrames_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");
    // Each three-byte source pixel comes out with its bytes in reversed order, followed by a 0 pad
    // byte, giving 4 bytes per pixel.
    QTest::newRow("24-bit r,g,b") << DVP_FORMAT_RGB24 << QByteArray("\x0a\x14\x1e\x28\x32\x3c", 6)
                                  << QByteArray("\x1e\x14\x0a\x00\x3c\x32\x28\x00", 8);
    // In colour mode a mono byte fills the first three bytes of its pixel, then the 0 pad.
    QTest::newRow("mono in colour mode") << DVP_FORMAT_MONO8 << QByteArray("\x05\xfa", 2)
                                         << QByteArray("\x05\x05\x05\x00\xfa\xfa\xfa\x00", 8);
}

void TestDo3thinkCamera::colourFrames()
{
    QFETCH(int, format);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);
    // A 2 x 1 device has two pixels, so colour mode yields 8 output bytes.
    DvpSim_AddDevice("DVP-A", "dvpA", 2, 1);
    auto cam = openCamera(0, true);
    QVERIFY(cam);
    cam->startGrabbing();
    DvpSim_PushFrame(0, format, reinterpret_cast<const uchar *>(data.constData()),
                     unsigned(data.size()), 2, 1);
    // The 0xEE fill makes any byte the conversion leaves unwritten differ from the expected frame.
    std::vector<uchar> out(8, 0xEE);
    QVERIFY(cam->grabFrame(out.data()));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), 8), expected);
}

void TestDo3thinkCamera::shortFrameBounded()
{
    // The frame claims 4 x 2 pixels but holds only 3 bytes: only those 3 are read.
    DvpSim_AddDevice("DVP-A", "dvpA", 4, 2);
    auto cam = openCamera(0, false);
    QVERIFY(cam);
    cam->startGrabbing();
    std::vector<uchar> data{7, 8, 9};
    DvpSim_PushFrame(0, DVP_FORMAT_MONO8, data.data(), 3, 4, 2);
    std::vector<uchar> out(8, 0);
    QVERIFY(cam->grabFrame(out.data()));
    // The five bytes past the data keep the 0 the buffer was filled with.
    QCOMPARE(out, (std::vector<uchar>{7, 8, 9, 0, 0, 0, 0, 0}));
}

void TestDo3thinkCamera::lossAndReopenByName()
{
    DvpSim_AddDevice("DVP-A", "dvpA", 4, 2);
    auto cam = openCamera(0, false);
    QVERIFY(cam);
    cam->startGrabbing();
    // Disconnecting the simulated device while grabbing shows up as loss in isOnline.
    DvpSim_Disconnect(0);
    QVERIFY(!cam->isOnline());
    cam->stopAndClose();
    // reconnect fails while the device is absent and succeeds once it is present again.
    QVERIFY(!cam->reconnect());
    DvpSim_SetPresent(0, 1);
    QVERIFY(cam->reconnect());
    QVERIFY(cam->isOnline());
    // reconnect also restarts the stream, because grabbing was on before the loss.
    QCOMPARE(DvpSim_StreamState(0), DVP_STREAM_RUNNING);
}

void TestDo3thinkCamera::readDefaults()
{
    DvpSim_AddDevice("DVP-A", "dvpA", 64, 32);
    // Factory values held by the simulator: exposure 35500, gain 12.7, sharpness 44, contrast 120,
    // gamma 90.
    DvpSim_SetDefaults(0, 35500, 12.7f, 44, 120, 90);
    auto cam = openCamera(0, false);
    QVERIFY(cam);
    cam->startGrabbing();
    SysParam p = initialSysParam();
    p.autoShading = 1;
    DvpSim_ClearCalls(0);
    // readDefaults stops the running stream, loads the defaults, re-applies the states, sets the
    // ROI to the whole 64 x 32 sensor and starts again; the list fixes this order.
    cam->readDefaults(&p, 5);
    QCOMPARE(dvpCalls(0), (QStringList{"dvpStop", "dvpLoadDefault", "dvpSetGammaState 1",
                                       "dvpSetContrastState 1", "dvpSetSharpnessState 1",
                                       "dvpSetTargetFormat 30", "dvpSetAeOperation 0",
                                       "dvpSetRoi 0 0 64 32", "dvpSetConfigString HdrEnable true",
                                       "dvpStart"}));
    // Exposure is divided by 1000 and truncated (35500 -> 35) and gain is truncated (12.7 -> 12);
    // each result lands in slot 5 of its array.
    QCOMPARE(p.exposeTime[5], 35);
    QCOMPARE(p.adjustPlus[5], 12);
    QCOMPARE(p.sharp[5], 44);
    QCOMPARE(p.contrast[5], 120);
    QCOMPARE(p.gamma[5], 90);
}

QTEST_GUILESS_MAIN(TestDo3thinkCamera)
#include "tst_do3thinkcamera.moc"
