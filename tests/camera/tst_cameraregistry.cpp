// Discovery, binding order, creation without gaps, which start-up question applies and the serial
// binding in PARAM.db.
#include "camera/cameraorder.h"
#include "camera/cameraregistry.h"
#include "camera/camerastation.h"
#include "camera/simulatecamera.h"
#include "base/language.h"
#include "common/testworkdir.h"
#include "params/parammanager.h"
#include "platform/platformcommands.h"

#include <QtTest>

#include <cstring>
#include <map>
#include <memory>

namespace {
// Devices of a scripted backend: serial, and whether open fails.
struct ScriptedDevice {
    // Compared byte for byte in `create` with the descriptor's serial, and handed to the
    // descriptor by `enumerate`.
    QByteArray serial;
    // When true, the camera that `create` builds fails `open`, so the device is discovered but
    // cannot be used.
    bool failOpen = false;
};
// Scripted devices keyed by interface id. Each `ScriptedCamera` reads only the list under its own
// id. `init` clears the map, so every test starts with no devices. `operator[]` inserts an empty
// list for an id that was never filled.
std::map<QString, QList<ScriptedDevice>> g_devices;

// Serves as both the backend prototype made by `scriptedBackends`, which enumerates and creates,
// and the created camera, whose `open` follows the scripted `failOpen`.
class ScriptedCamera : public CameraInterface {
public:
    ScriptedCamera(const QString &id, int kind, const CameraDescriptor &d = CameraDescriptor(),
                   bool fail = false)
        : CameraInterface(d), m_id(id), m_kind(kind), m_fail(fail)
    {
    }
    QString interfaceId() const override { return m_id; }
    int cameraKind() const override { return m_kind; }
    bool open() override
    {
        // A failing camera returns before it allocates a frame buffer or goes online.
        if (m_fail)
            return false;
        allocateFrameBuffer();
        m_online = true;
        return true;
    }
    bool startGrabbing() override { return true; }
    QList<CameraDescriptor> enumerate() override
    {
        QList<CameraDescriptor> out;
        int i = 0;
        // `deviceIndex` counts from 0 within each backend, in list order, which is the discovery
        // order the tests expect.
        for (const ScriptedDevice &dev : g_devices[m_id]) {
            CameraDescriptor d;
            d.interfaceId = m_id;
            d.deviceIndex = i++;
            d.setSerial(dev.serial);
            out.append(d);
        }
        return out;
    }
    CameraInterface *create(const CameraDescriptor &d) override
    {
        bool fail = false;
        // Looks the serial up again to find its `failOpen`. A serial not in the list gives a
        // camera that opens, and if a serial appears twice, the last entry decides.
        for (const ScriptedDevice &dev : g_devices[m_id])
            if (dev.serial == QByteArray(d.serial))
                fail = dev.failOpen;
        return new ScriptedCamera(m_id, m_kind, d, fail);
    }

private:
    QString m_id;
    int m_kind;
    bool m_fail;
};

// A thermal backend first, then two area-scan backends, as discovery orders them.
QList<CameraRegistry::BackendFactory> scriptedBackends()
{
    // The kinds are 2 for thermal and 1 for area-scan. The list order, thermal first, is the
    // discovery order that the "nothing bound" row of `bindingOrder` expects.
    return {[] { return new ScriptedCamera(QStringLiteral("thermal_IID"), 2); },
            [] { return new ScriptedCamera(QStringLiteral("areaA_IID"), 1); },
            [] { return new ScriptedCamera(QStringLiteral("areaB_IID"), 1); }};
}

// Fills all eight global `cameraSerial` slots: the given serials in order, then "0" for each slot
// left over. Each slot is zeroed first, so a shorter serial leaves no tail of an earlier, longer
// one. For example, bind({"A"}) gives slot 0 "A" and slots 1 to 7 "0".
void bind(const QStringList &serials)
{
    for (int s = 0; s < 8; ++s) {
        std::memset(cameraSerial[s], 0, sizeof cameraSerial[s]);
        const QByteArray v = s < serials.size() ? serials[s].toLatin1() : QByteArray("0");
        std::memcpy(cameraSerial[s], v.constData(), size_t(v.size()));
    }
}

// Turns descriptors into their serials so a whole order can be checked with one QCOMPARE.
QStringList serialsOf(const QList<CameraDescriptor> &list)
{
    QStringList out;
    for (const CameraDescriptor &d : list)
        out << QString::fromLatin1(d.serial);
    return out;
}

// Deletes the cameras returned by `createCameras`, which the caller owns. Each test that creates
// cameras calls this at its end.
void qDeleteList(QList<CameraInterface *> &cameras)
{
    qDeleteAll(cameras);
    cameras.clear();
}
}  // namespace

class TestCameraRegistry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bindingOrder_data();
    void bindingOrder();
    void atMostEightCameras();
    void openFailureClosesNumbering();
    void noCameraFallsBackToSimulation();
    void startupQuestion_data();
    void startupQuestion();
    void saveSerialsSurvivesRestart();
    void saveSerialsClear();
    void cameraOrderRefusesDuplicates();
    void cameraOrderConfirm();
    void hardwareRows_data();
    void hardwareRows();

private:
    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<ParameterManager> m_store;
    // Built over `m_store`'s pointer, so it has to be destroyed before the store.
    std::unique_ptr<CameraRegistry> m_registry;
    // Each line the registry hands to its record callback, such as "Save SN 1: ...". An empty list
    // proves that nothing was recorded.
    QStringList m_records;
};

void TestCameraRegistry::init()
{
    // Global state shared across tests is reset first: scripted devices and the serial binding.
    g_devices.clear();
    bind({});
    m_records.clear();
    m_work = std::make_unique<TestWorkDir>();
    m_work->installWorkingCopies();
    m_store = std::make_unique<ParameterManager>();
    m_store->init(m_work->path());
    // Log mode, with the recording cleared, lets tests assert that the registry ran no platform
    // command.
    PlatformCommands::instance().setMode(PlatformCommands::Mode::Log);
    PlatformCommands::instance().clearRecorded();
    m_registry = std::make_unique<CameraRegistry>(m_store.get());
    CameraRegistry &r = *m_registry;
    r.setBackends(scriptedBackends());
    // The question texts checked below are those of language 1.
    r.setLanguage(1);
    r.setRecordCallback([this](const QString &line) { m_records << line; });
}

void TestCameraRegistry::cleanup()
{
    // Torn down in reverse order of creation, because the registry refers to the store and the
    // store refers to the working directory.
    m_registry.reset();
    m_store.reset();
    m_work.reset();
}

void TestCameraRegistry::bindingOrder_data()
{
    QTest::addColumn<QStringList>("thermal");
    QTest::addColumn<QStringList>("areaA");
    QTest::addColumn<QStringList>("areaB");
    QTest::addColumn<QStringList>("bound");
    QTest::addColumn<QStringList>("expected");
    // Without a binding, the order is backend order, then device order within each backend.
    QTest::newRow("nothing bound: discovery order, thermal first")
        << QStringList{"T1"} << QStringList{"A1", "A2"} << QStringList{"B1"} << QStringList{}
        << QStringList{"T1", "A1", "A2", "B1"};
    // CAM-1 is found second but is bound to slot 0, so it still comes first.
    QTest::newRow("two cameras swapped between ports keep their numbers")
        << QStringList{} << QStringList{"CAM-2", "CAM-1"} << QStringList{}
        << QStringList{"CAM-1", "CAM-2"} << QStringList{"CAM-1", "CAM-2"};
    QTest::newRow("new unbound camera after the bound ones, in discovery order")
        << QStringList{"T1"} << QStringList{"NEW", "CAM-1"} << QStringList{"CAM-2"}
        << QStringList{"CAM-1", "CAM-2"} << QStringList{"CAM-1", "CAM-2", "T1", "NEW"};
    // "0" slots are skipped. Z (slot 1) and X (slot 3) come first in slot order, then unbound Y.
    QTest::newRow("slot gaps and a 0 slot")
        << QStringList{} << QStringList{"X", "Y", "Z"} << QStringList{}
        << QStringList{"0", "Z", "0", "X"} << QStringList{"Z", "X", "Y"};
    // GONE matches nothing and is passed over. Bound Y leads, then unbound X.
    QTest::newRow("a bound serial that is absent")
        << QStringList{} << QStringList{"X", "Y"} << QStringList{}
        << QStringList{"GONE", "Y"} << QStringList{"Y", "X"};
    // Binding CAM-1 must not match CAM-10 by prefix: CAM-1 moves to the front and CAM-10 follows
    // as unbound.
    QTest::newRow("serials compare exactly")
        << QStringList{} << QStringList{"CAM-10", "CAM-1"} << QStringList{}
        << QStringList{"CAM-1"} << QStringList{"CAM-1", "CAM-10"};
}

void TestCameraRegistry::bindingOrder()
{
    QFETCH(QStringList, thermal);
    QFETCH(QStringList, areaA);
    QFETCH(QStringList, areaB);
    QFETCH(QStringList, bound);
    QFETCH(QStringList, expected);
    // Every scripted device in these rows opens without failing.
    auto devices = [](const QStringList &serials) {
        QList<ScriptedDevice> out;
        for (const QString &s : serials)
            out.append({s.toLatin1(), false});
        return out;
    };
    g_devices[QStringLiteral("thermal_IID")] = devices(thermal);
    g_devices[QStringLiteral("areaA_IID")] = devices(areaA);
    g_devices[QStringLiteral("areaB_IID")] = devices(areaB);
    bind(bound);
    m_registry->discoverCameras();
    QCOMPARE(serialsOf(m_registry->descriptors()), expected);
}

void TestCameraRegistry::atMostEightCameras()
{
    // Nine devices, one more than the eight cameras allowed.
    for (int i = 0; i < 9; ++i)
        g_devices[QStringLiteral("areaA_IID")].append({QByteArray("DEV-") + QByteArray::number(i), false});
    bind({"DEV-8"});  // the ninth device is bound to slot 0: it comes first, DEV-7 drops out
    CameraRegistry &r = *m_registry;
    r.discoverCameras();
    SysParam p = initialSysParam();
    QList<CameraInterface *> cams = r.createCameras(p);
    QCOMPARE(cams.size(), 8);
    QCOMPARE(cams.first()->serialNumber(), QStringLiteral("DEV-8"));
    // Order is DEV-8, then DEV-0 to DEV-6, so the cap drops the last unbound device.
    QCOMPARE(cams.last()->serialNumber(), QStringLiteral("DEV-6"));
    QVERIFY(!r.simulated());
    qDeleteList(cams);
}

void TestCameraRegistry::openFailureClosesNumbering()
{
    // B is discovered but fails to open. The cameras that do open are numbered without a gap.
    g_devices[QStringLiteral("areaA_IID")] = {{"A", false}, {"B", true}, {"C", false}, {"D", false}};
    CameraRegistry &r = *m_registry;
    r.discoverCameras();
    SysParam p = initialSysParam();
    // Clears every colour flag first so that only number 1 is colour.
    for (int c = 0; c < 8; ++c)
        p.colorCamera[c] = 0;
    p.colorCamera[1] = 1;  // number 1 is colour: C takes it after B failed
    QList<CameraInterface *> cams = r.createCameras(p);
    QCOMPARE(cams.size(), 3);
    QCOMPARE(cams[0]->serialNumber(), QStringLiteral("A"));
    QCOMPARE(cams[1]->serialNumber(), QStringLiteral("C"));
    QCOMPARE(cams[2]->serialNumber(), QStringLiteral("D"));
    QVERIFY(!cams[0]->isColorMode());
    QVERIFY(cams[1]->isColorMode());
    QVERIFY(!cams[2]->isColorMode());
    CameraDescriptor unknown;
    unknown.interfaceId = QStringLiteral("unknown_IID");
    // A descriptor whose interface id matches no backend gives a null camera.
    QVERIFY(!r.createCamera(unknown, false));  // no backend with that id
    qDeleteList(cams);
}

void TestCameraRegistry::noCameraFallsBackToSimulation()
{
    // The only device fails to open, which leaves no real camera and makes the registry fall back
    // to simulation.
    g_devices[QStringLiteral("areaA_IID")] = {{"BROKEN", true}};  // found, but cannot open
    bind({"SERIAL-0001", "SERIAL-0002"});
    // Writes serialNB0 straight into PARAM.db, so the later row check shows the registry left the
    // stored binding untouched.
    QSqlQuery q(m_store->paramDb);
    q.prepare(QStringLiteral("update sysparam set value=? where name='serialNB0'"));
    q.addBindValue(QStringLiteral("SERIAL-0001"));
    QVERIFY(q.exec());
    CameraRegistry &r = *m_registry;
    r.discoverCameras();
    SysParam p = initialSysParam();
    p.colorCamera[0] = p.colorCamera[1] = 1;
    p.boundCameraCount = 2;  // the no-camera question wins over the count
    QList<CameraInterface *> cams = r.createCameras(p);
    QVERIFY(r.simulated());
    QCOMPARE(cams.size(), 2);
    for (CameraInterface *cam : cams) {
        QCOMPARE(cam->interfaceId(), QStringLiteral("simulatecamera_IID"));
        QVERIFY(!cam->isColorMode());  // simulated cameras are always grey
    }
    // The descriptors now list the two simulated cameras.
    QCOMPARE(r.descriptors().size(), 2);

    // The registry only says which question applies; it clears nothing and restarts nothing.
    QCOMPARE(r.startupQuestion(p), CameraRegistry::StartupQuestion::NoCamera);
    QVERIFY(CameraRegistry::questionText(r.startupQuestion(p), 1)
                .startsWith(QStringLiteral("The camera was unavailable")));
    QCOMPARE(m_work->row(QStringLiteral("PARAM.db"), QStringLiteral("serialNB0")), QStringLiteral("SERIAL-0001"));
    // Bound to the simulated cameras themselves (a demo's set-up): no question. One real
    // serial among them: the machine lost that camera, the question stays.
    bind({"simulated-camera-1", "simulated-camera-2"});
    p.boundCameraCount = 2;
    // Every bound serial names a simulated camera, so nothing was lost and no question applies.
    QCOMPARE(r.startupQuestion(p), CameraRegistry::StartupQuestion::None);
    bind({"simulated-camera-1", "SERIAL-0001"});
    // SERIAL-0001 is bound but missing from this machine, so the no-camera question returns.
    QCOMPARE(r.startupQuestion(p), CameraRegistry::StartupQuestion::NoCamera);
    QVERIFY(m_records.isEmpty());
    QVERIFY(PlatformCommands::instance().recorded().isEmpty());
    qDeleteList(cams);
}

void TestCameraRegistry::startupQuestion_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("bound");
    QTest::addColumn<int>("question");
    // The count question applies whenever the number found differs from `boundCameraCount`, in
    // either direction.
    QTest::newRow("three found, two bound") << 3 << 2 << int(CameraRegistry::StartupQuestion::CountChanged);
    QTest::newRow("one found, two bound") << 1 << 2 << int(CameraRegistry::StartupQuestion::CountChanged);
    QTest::newRow("as many as bound") << 3 << 3 << int(CameraRegistry::StartupQuestion::None);
    // With `boundCameraCount` 0 there is nothing to compare with, so no question applies even with
    // three cameras found.
    QTest::newRow("nothing bound") << 3 << 0 << int(CameraRegistry::StartupQuestion::None);
}

void TestCameraRegistry::startupQuestion()
{
    QFETCH(int, devices);
    QFETCH(int, bound);
    QFETCH(int, question);
    for (int i = 0; i < devices; ++i)
        g_devices[QStringLiteral("areaA_IID")].append({QByteArray("CAM-000") + QByteArray::number(i + 1), false});
    bind({"CAM-0001", "CAM-0002"});
    SysParam p = initialSysParam();
    p.boundCameraCount = bound;
    CameraRegistry &r = *m_registry;
    r.discoverCameras();
    QList<CameraInterface *> cams = r.createCameras(p);
    // Every scripted device here opens, so the number created equals the number found.
    QCOMPARE(cams.size(), devices);
    QCOMPARE(int(r.startupQuestion(p)), question);
    const QString text = CameraRegistry::questionText(r.startupQuestion(p), 1);
    QCOMPARE(text.startsWith(QStringLiteral("The number of camera has changed")),
             question == int(CameraRegistry::StartupQuestion::CountChanged));
    // No question gives empty text.
    QCOMPARE(text.isEmpty(), question == int(CameraRegistry::StartupQuestion::None));
    // Nothing cleared, closed or restarted by the registry.
    QCOMPARE(QByteArray(cameraSerial[0]), QByteArray("CAM-0001"));
    QVERIFY(m_store->paramDb.isOpen());
    QVERIFY(m_records.isEmpty());
    QVERIFY(PlatformCommands::instance().recorded().isEmpty());
    qDeleteList(cams);
}

void TestCameraRegistry::saveSerialsSurvivesRestart()
{
    // Contains quote and statement characters. The rows checked below show it is stored verbatim
    // and the sysparam table survives.
    const QByteArray hostile = "X1'); drop table sysparam; --";
    g_devices[QStringLiteral("areaA_IID")] = {
        {"SERIAL-AAAA", false}, {hostile, false}, {QByteArray(70, 'L'), false}};
    CameraRegistry &r = *m_registry;
    r.discoverCameras();
    SysParam p = initialSysParam();
    QList<CameraInterface *> cams = r.createCameras(p);
    QCOMPARE(cams.size(), 3);
    CameraStation s0(0, cams[0]), s1(1, cams[1]), s2(2, cams[2]);
    // The camera-order choice: camera 0 goes to slot 2, camera 2 to slot 0.
    s0.cameraSlot = 2;
    s2.cameraSlot = 0;
    // Passing `false` saves each station's serial under its `cameraSlot`.
    QVERIFY(r.saveCameraSerials(false, {&s0, &s1, &s2}));

    const QByteArray long63(63, 'L');
    // Records come in slot order and are numbered slot + 1. Camera 2 is on slot 0 ("Save SN 1"),
    // camera 1 stays on slot 1, and camera 0 is on slot 2.
    QCOMPARE(m_records, (QStringList{QStringLiteral("Save SN 1: ") + QString::fromLatin1(long63),
                                     QStringLiteral("Save SN 2: ") + QString::fromLatin1(hostile),
                                     QStringLiteral("Save SN 3: SERIAL-AAAA")}));
    QCOMPARE(m_work->row(QStringLiteral("PARAM.db"), QStringLiteral("serialNB1")),
             QString::fromLatin1(hostile));  // stored as text, the table is still there
    // Only three stations were given, so slot 3 holds "0".
    QCOMPARE(m_work->row(QStringLiteral("PARAM.db"), QStringLiteral("serialNB3")), QStringLiteral("0"));

    // A restart loads the binding again, and discovery then orders by it.
    m_registry.reset();
    m_store.reset();
    // Wipes the globals, so the serials checked next can only have come from PARAM.db through
    // `init`.
    bind({});
    m_store = std::make_unique<ParameterManager>();
    m_store->init(m_work->path());
    QCOMPARE(QByteArray(cameraSerial[0]), long63);
    QCOMPARE(QByteArray(cameraSerial[1]), hostile);
    QCOMPARE(QByteArray(cameraSerial[2]), QByteArray("SERIAL-AAAA"));
    // Three saved serials give a bound count of 3.
    QCOMPARE(m_store->activeParams->boundCameraCount, 3);
    CameraRegistry restarted(m_store.get());
    restarted.setBackends(scriptedBackends());
    restarted.discoverCameras();
    // The reloaded binding reverses the discovery order (AAAA, hostile, long).
    QCOMPARE(serialsOf(restarted.descriptors()),
             (QStringList{QString::fromLatin1(QByteArray(70, 'L')).left(63), QString::fromLatin1(hostile),
                          QStringLiteral("SERIAL-AAAA")}));
}

void TestCameraRegistry::saveSerialsClear()
{
    g_devices[QStringLiteral("areaA_IID")] = {{"SERIAL-AAAA", false}};
    bind({"SERIAL-AAAA"});
    CameraRegistry &r = *m_registry;
    r.discoverCameras();
    SysParam p = initialSysParam();
    QList<CameraInterface *> cams = r.createCameras(p);
    CameraStation s0(0, cams[0]);
    // Passing `true` clears the whole binding: all eight slots and all eight rows become "0". The
    // station's record line then reads "0" as well.
    QVERIFY(r.saveCameraSerials(true, {&s0}));
    for (int s = 0; s < 8; ++s) {
        QCOMPARE(QByteArray(cameraSerial[s]), QByteArray("0"));
        QCOMPARE(m_work->row(QStringLiteral("PARAM.db"), QStringLiteral("serialNB%1").arg(s)),
                 QStringLiteral("0"));
    }
    QCOMPARE(m_records, QStringList{QStringLiteral("Save SN 1: 0")});
}

void TestCameraRegistry::cameraOrderRefusesDuplicates()
{
    g_devices[QStringLiteral("areaA_IID")] = {{"SERIAL-AAAA", false}, {"SERIAL-BBBB", false}};
    CameraRegistry &r = *m_registry;
    r.discoverCameras();
    SysParam p = initialSysParam();
    QList<CameraInterface *> cams = r.createCameras(p);
    CameraStation s0(0, cams[0]), s1(1, cams[1]);
    // Both stations now claim slot 1. The refusal message names it as 2, which is slot + 1.
    s0.cameraSlot = 1;  // both on NO.2
    QStringList messages;
    QVERIFY(!CameraOrder::confirm(r, {&s0, &s1}, [&](const QString &m) { messages << m; }));
    QCOMPARE(messages, QStringList{QStringLiteral("2 repeating, please revise!")});
    QVERIFY(m_records.isEmpty());  // nothing saved
    QCOMPARE(m_work->row(QStringLiteral("PARAM.db"), QStringLiteral("serialNB1")), QStringLiteral("0"));
    // `duplicateSlot` returns the slot index claimed twice, or -1 when each slot is used once.
    QCOMPARE(CameraOrder::duplicateSlot({&s0, &s1}), 1);
    s0.cameraSlot = 0;
    QCOMPARE(CameraOrder::duplicateSlot({&s0, &s1}), -1);
}

void TestCameraRegistry::cameraOrderConfirm()
{
    g_devices[QStringLiteral("areaA_IID")] = {{"SERIAL-AAAA", false}, {"SERIAL-BBBB", false}};
    CameraRegistry &r = *m_registry;
    r.discoverCameras();
    SysParam p = initialSysParam();
    QList<CameraInterface *> cams = r.createCameras(p);
    CameraStation s0(0, cams[0]), s1(1, cams[1]);
    s0.cameraSlot = 1;
    s1.cameraSlot = 0;
    // The slots are distinct, so `confirm` saves. A null message callback is accepted, because no
    // message is needed here.
    QVERIFY(CameraOrder::confirm(r, {&s0, &s1}, nullptr));
    // The binding is saved: camera 1 on slot 0, camera 0 on slot 1; the layer decides nothing
    // more (the power-off is offered by the monitor).
    QCOMPARE(m_work->row(QStringLiteral("PARAM.db"), QStringLiteral("serialNB0")), QStringLiteral("SERIAL-BBBB"));
    QCOMPARE(m_work->row(QStringLiteral("PARAM.db"), QStringLiteral("serialNB1")), QStringLiteral("SERIAL-AAAA"));
    QVERIFY(PlatformCommands::instance().recorded().isEmpty());
}

void TestCameraRegistry::hardwareRows_data()
{
    QTest::addColumn<bool>("simulated");
    QTest::addColumn<QString>("count");
    // The "Count" row shows the camera count passed in ("3") with real cameras, and "0" in
    // simulation, instead of the file's 8.
    QTest::newRow("real cameras") << false << "3";
    QTest::newRow("simulation") << true << "0";
}

void TestCameraRegistry::hardwareRows()
{
    QFETCH(bool, simulated);
    QFETCH(QString, count);
    // Tab-separated key and value. Underscores turn into spaces, and the blank line gives no row,
    // so four lines give three rows.
    m_work->writeFile(QStringLiteral("conf.txt"), "CPU_Type\tIntel_Core_i5\nCount\t8\n\nScreen\t15_inch\n");
    const auto rows = CameraOrder::hardwareRows(m_work->path(QStringLiteral("conf.txt")), 3, simulated);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], qMakePair(QStringLiteral("CPU Type"), QStringLiteral("Intel Core i5")));
    QCOMPARE(rows[1], qMakePair(QStringLiteral("Count"), count));
    QCOMPARE(rows[2], qMakePair(QStringLiteral("Screen"), QStringLiteral("15 inch")));
    // A missing file gives no rows.
    QVERIFY(CameraOrder::hardwareRows(m_work->path(QStringLiteral("missing.txt")), 3, false).isEmpty());
}

QTEST_GUILESS_MAIN(TestCameraRegistry)
#include "tst_cameraregistry.moc"
