/*
 * Tests SettingsDraft, an editable copy of the running parameter record that ParameterManager
 * holds. Most tests call startStore to reset the manager singleton and build a temporary work
 * directory with a known record. They then open a draft for two cameras, with or without a pusher.
 * Edits go through set(), which clamps or refuses them; live camera settings go out through the
 * pusher and are pushed back on discard(). apply() checks the draft, emits one record line, saves
 * to PARAM.db and reports follow-up work, and reloaded() re-reads the file the way a new start
 * would.
 */
#include "base/language.h"
#include "camera/cameradevicethread.h"
#include "camera/camerainterface.h"
#include "camera/camerastation.h"
#include "common/testworkdir.h"
#include "params/parammanager.h"
#include "present/presenttexts.h"
#include "present/settingsdraft.h"

#include <QMutex>
#include <QThread>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Gives the label used in FakePusher's strings; "?" is returned only for a value outside the
// listed enumerators, since the switch has no default.
const char *settingName(CameraSetting s)
{
    switch (s) {
    case CameraSetting::Exposure: return "Exposure";
    case CameraSetting::Gain: return "Gain";
    case CameraSetting::Sharpness: return "Sharpness";
    case CameraSetting::Contrast: return "Contrast";
    case CameraSetting::Gamma: return "Gamma";
    case CameraSetting::Mirror: return "Mirror";
    case CameraSetting::WideDynamicRange: return "WideDynamicRange";
    case CameraSetting::ExternalTrigger: return "ExternalTrigger";
    case CameraSetting::FrameRate: return "FrameRate";
    }
    return "?";
}

// Records every push as "camera:setting:value" with the value the camera would receive.
class FakePusher : public CameraPusher {
public:
    // Kept in call order; tests compare the whole list, so both the order and the count of pushes
    // matter.
    QStringList pushes;
    // Reads the value from p, the draft's values handed in, not from the running record, so each
    // string shows what the draft holds at the moment of the push.
    void push(int c, CameraSetting s, const SysParam &p) override
    {
        QString v;
        switch (s) {
        // Per-camera settings index the arrays by c; the last three cases read single fields, so
        // every camera gets the same value, e.g. autoShading=1 yields "0:WideDynamicRange:1" and
        // "1:WideDynamicRange:1".
        case CameraSetting::Exposure: v = QString::number(p.exposeTime[c]); break;
        case CameraSetting::Gain: v = QString::number(p.adjustPlus[c]); break;
        case CameraSetting::Sharpness: v = QString::number(p.sharp[c]); break;
        case CameraSetting::Contrast: v = QString::number(p.contrast[c]); break;
        case CameraSetting::Gamma: v = QString::number(p.gamma[c]); break;
        // Both mirror switches travel in one push as "H/V", so mirrorV[0]=1 with mirrorH[0]=0
        // gives "0/1".
        case CameraSetting::Mirror: v = QStringLiteral("%1/%2").arg(p.mirrorH[c]).arg(p.mirrorV[c]); break;
        case CameraSetting::WideDynamicRange: v = QString::number(p.autoShading); break;
        case CameraSetting::ExternalTrigger: v = QString::number(p.useExternalTrigger); break;
        case CameraSetting::FrameRate: v = QString::number(p.cameraSpeed); break;
        }
        // Produces strings such as "1:Exposure:55" for camera index 1.
        pushes << QStringLiteral("%1:%2:%3").arg(c).arg(QLatin1String(settingName(s)), v);
    }
};

// A camera that notes each exposure call and the thread it came on.
class RecordingCamera : public CameraInterface {
public:
    // Guards both vectors, because setExposure runs on the station's device thread while the test
    // reads them from its own thread.
    QMutex mutex;
    QVector<int> exposures;
    QVector<QThread *> threads;
    // Stores the value and the calling thread together, so the test can check the order of calls
    // and that none of them ran on the test thread.
    void setExposure(int ms) override
    {
        QMutexLocker lock(&mutex);
        exposures << ms;
        threads << QThread::currentThread();
    }
    QString interfaceId() const override { return QStringLiteral("recording"); }
    int cameraKind() const override { return 1; }
    bool isOnline() const override { return true; }
};

// "field[index]=value" or "field=value".
struct Edit {
    QString field;
    int index = 0;
    int value = 0;
};
// Splits on '=' and treats the text between '[' and the last character as the index. For example,
// "exposeTime[1]=55" gives field exposeTime, index 1 and value 55. Without a bracket the index
// stays 0, and a missing or non-numeric value becomes 0 through toInt.
Edit parseEdit(const QString &text)
{
    Edit e;
    const QStringList sides = text.split(QLatin1Char('='));
    QString name = sides.value(0);
    const int bracket = name.indexOf(QLatin1Char('['));
    if (bracket >= 0) {
        // For "exposeTime[1]" the size is 13 and bracket is 10, so mid(11, 1) yields "1"; this
        // relies on the name ending in ']'.
        e.index = name.mid(bracket + 1, name.size() - bracket - 2).toInt();
        name = name.left(bracket);
    }
    e.field = name;
    e.value = sides.value(1).toInt();
    return e;
}

} // namespace

class TestSettingsDraft : public QObject {
    Q_OBJECT

    std::unique_ptr<TestWorkDir> m_dir;
    // Reassigned after every resetForTests, so it is never used across a reset to refer to the
    // instance from before it.
    ParameterManager *m_pm = nullptr;

    // A known running record: two cameras, standard machine, defect detection only.
    void startStore(int machineType = 0)
    {
        // Resets first so the test starts from a fresh manager; replacing m_dir destroys the
        // previous work directory.
        ParameterManager::resetForTests();
        m_dir = std::make_unique<TestWorkDir>();
        QVERIFY(m_dir->isValid());
        // The working copies must be in place before init, which reads from this path.
        m_dir->installWorkingCopies();
        m_pm = ParameterManager::instance();
        m_pm->init(m_dir->path());
        ParameterManager::instance()->setLanguage(1);
        // Writes straight into the active record and then saves and publishes it, so the draft,
        // PARAM.db and the published snapshot all start from these values.
        SysParam &p = *m_pm->activeParams;
        // Fills all 8 camera slots although drafts use a count of 2, so entries beyond the count
        // (indexes 5 and 7 in the data rows) also start from known values.
        for (int c = 0; c < 8; ++c) {
            p.exposeTime[c] = 30;
            p.adjustPlus[c] = 32;
            p.contrast[c] = 50;
            p.mirrorH[c] = 0;
            p.mirrorV[c] = 0;
            p.cameraEnable[c] = 1;
            p.colorCamera[c] = 0;
        }
        p.defectEnable = 1;
        p.spotEnable = p.blackAreaEnable = p.whiteAreaEnable = p.whiteNumberEnable = 0;
        p.similarityEnable = p.temperatureEnable = 0;
        p.showAllParams = 0;
        p.trigInDelay[0] = 0;
        p.filterSize = 3;
        p.semiAuto = 0;
        // -1 is the off value here: the apply test edits it to 0 and expects "changed to active",
        // and the clamp rows keep it within -1..0.
        p.motionCorrection = -1;
        // The standard machine starts with 0, shown as "Left mold"; other machine types start with
        // 2, shown as "All molds".
        p.moldSelect = machineType == 0 ? 0 : 2;
        p.machineType = p.machineTypeSetting = machineType;
        p.prodDetectEnable = 1;
        p.moldSyncProd = 0;
        p.cameraSpeed = 12;
        p.useExternalTrigger = 0;
        p.autoShading = 0;
        p.offset = 8000;
        p.amplify = 1;
        p.maxTemplates = 10;
        detectionsPerCamera = machineType == 0 ? 2 : 4;
        // Derives the run flags before saving, so the stored record is consistent with the
        // settings written above.
        m_pm->deriveRunFlags(p);
        m_pm->saveSysParams(p, m_pm->paramQuery);
        m_pm->publish();
    }

    // The running record as a new start reads it from PARAM.db.
    SysParam reloaded()
    {
        // Re-initialises from the same directory so activeParams comes from disk rather than
        // memory; m_pm is left on the new instance, so drafts opened afterwards use the reloaded
        // record.
        ParameterManager::resetForTests();
        m_pm = ParameterManager::instance();
        m_pm->init(m_dir->path());
        ParameterManager::instance()->setLanguage(1);
        return *m_pm->activeParams;
    }

private slots:
    // Resets after every test so no singleton state carries into the next one.
    void cleanup() { ParameterManager::resetForTests(); }

    // Each row gives field, index, whether that camera is thermal, the input, whether set()
    // accepts it and the stored result. For example, contrast 150 is kept for an area camera but
    // becomes 2 for a thermal one.
    void clampsToTheRangeOfTheField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("thermal");
        QTest::addColumn<int>("input");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("stored");
        QTest::newRow("exposure below") << "exposeTime" << 1 << false << 0 << true << 1;
        QTest::newRow("exposure above") << "exposeTime" << 1 << false << 500 << true << 100;
        QTest::newRow("exposure inside") << "exposeTime" << 7 << false << 42 << true << 42;
        QTest::newRow("contrast area camera") << "contrast" << 0 << false << 150 << true << 150;
        QTest::newRow("contrast thermal above") << "contrast" << 0 << true << 150 << true << 2;
        QTest::newRow("contrast thermal below") << "contrast" << 0 << true << -5 << true << 0;
        QTest::newRow("mould delay above") << "trigInDelay" << 1 << false << 20000 << true << 10000;
        QTest::newRow("mould delay below") << "trigInDelay" << 1 << false << -1 << true << 0;
        QTest::newRow("motion correction above") << "motionCorrection" << 0 << false << 1 << true << 0;
        QTest::newRow("motion correction below") << "motionCorrection" << 0 << false << -7 << true << -1;
        // screenOffTime keeps 0 as its own value ("never"), raises short times to 30 and caps long
        // ones at 9999.
        QTest::newRow("screen off short") << "screenOffTime" << 0 << false << 10 << true << 30;
        QTest::newRow("screen off never") << "screenOffTime" << 0 << false << 0 << true << 0;
        QTest::newRow("screen off above") << "screenOffTime" << 0 << false << 20000 << true << 9999;
        QTest::newRow("filter size below") << "filterSize" << 0 << false << 0 << true << 1;
        QTest::newRow("filter size above") << "filterSize" << 0 << false << 11 << true << 10;
        QTest::newRow("offset below") << "offset" << 0 << false << 0 << true << 1;
        QTest::newRow("offset above") << "offset" << 0 << false << 9000 << true << 8000;
        QTest::newRow("machine type above") << "machineTypeSetting" << 0 << false << 3 << true << 2;
        QTest::newRow("io port above") << "ioPort" << 0 << false << 9 << true << 8;
        QTest::newRow("switch above") << "mirrorH" << 3 << false << 5 << true << 1;
        QTest::newRow("switch below") << "semiAuto" << 0 << false << -2 << true << 0;
        // These rows are refused outright: camera index 8 is outside slots 0..7, index 5 of
        // outInitState follows index 4, and derived and reserved fields cannot be edited.
        QTest::newRow("camera entry beyond 8") << "exposeTime" << 8 << false << 50 << false << 0;
        QTest::newRow("idle level of output 6 follows 5") << "outInitState" << 5 << false << 0 << false << 0;
        QTest::newRow("derived field") << "detectEnable" << 0 << false << 1 << false << 0;
        QTest::newRow("reserved field") << "reserved1" << 0 << false << 1 << false << 0;
    }

    void clampsToTheRangeOfTheField()
    {
        QFETCH(QString, field);
        QFETCH(int, index);
        QFETCH(bool, thermal);
        QFETCH(int, input);
        QFETCH(bool, accepted);
        QFETCH(int, stored);
        startStore();
        // One flag per camera slot marks thermal cameras; index % 8 keeps the index-8 row inside
        // the vector.
        QVector<bool> kinds(8, false);
        kinds[index % 8] = thermal;
        SettingsDraft draft(*m_pm, nullptr, 2, kinds);
        // A copy taken before the edit so a refused set() can be shown to leave every byte of the
        // values unchanged.
        const SysParam before = draft.values();
        QCOMPARE(draft.set(field, input, index), accepted);
        if (accepted) {
            QCOMPARE(draft.value(field, index), stored);
        } else {
            QVERIFY(std::memcmp(&before, &draft.values(), sizeof before) == 0);
        }
        // The running record is never touched by an edit.
        QVERIFY(std::memcmp(&before, &draft.running(), sizeof before) == 0);
    }

    void storingFollowsThePageRules()
    {
        startStore();
        SettingsDraft draft(*m_pm, nullptr, 2);
        // A single edit at index 4 spreads to every entry from 4 through 9, while index 3 keeps
        // the running value.
        draft.set("outInitState", 0, 4);
        for (int i = 4; i < 10; ++i)
            QCOMPARE(draft.values().outInitState[i], 0);
        QCOMPARE(draft.values().outInitState[3], m_pm->activeParams->outInitState[3]);
        QCOMPARE(draft.values().showAllParams, 0);
        // Enabling whiteAreaEnable forces showAllParams to 1, and the following attempt to set it
        // back to 0 does not take.
        draft.set("whiteAreaEnable", 1);
        QCOMPARE(draft.values().showAllParams, 1);
        draft.set("showAllParams", 0);
        QCOMPARE(draft.values().showAllParams, 1);
    }

    // Columns are the edits, the pushes made while editing, and the pushes made by discard(). Two
    // edits of one setting need only one revert to the running value. An edit back to the running
    // value is pushed but needs no revert, and cameras beyond the count of 2 get nothing. Speed is
    // not pushed while editing, and the auto-exposure switch pushes nothing on edit but re-sends
    // the running exposure of both cameras on discard.
    void camerasGetLiveEditsAndTheirRevert_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("pushed");
        QTest::addColumn<QStringList>("reverted");
        QTest::newRow("exposure of camera 2")
            << QStringList{"exposeTime[1]=55"} << QStringList{"1:Exposure:55"} << QStringList{"1:Exposure:30"};
        QTest::newRow("gain clamped")
            << QStringList{"adjustPlus[0]=99"} << QStringList{"0:Gain:64"} << QStringList{"0:Gain:32"};
        QTest::newRow("mirror") << QStringList{"mirrorV[0]=1"} << QStringList{"0:Mirror:0/1"}
                                << QStringList{"0:Mirror:0/0"};
        QTest::newRow("automatic shading goes to every camera")
            << QStringList{"autoShading=1"} << QStringList{"0:WideDynamicRange:1", "1:WideDynamicRange:1"}
            << QStringList{"0:WideDynamicRange:0", "1:WideDynamicRange:0"};
        QTest::newRow("edited twice, reverted once")
            << QStringList{"exposeTime[0]=40", "exposeTime[0]=45"}
            << QStringList{"0:Exposure:40", "0:Exposure:45"} << QStringList{"0:Exposure:30"};
        QTest::newRow("moved back by hand needs no revert")
            << QStringList{"exposeTime[0]=40", "exposeTime[0]=30"}
            << QStringList{"0:Exposure:40", "0:Exposure:30"} << QStringList{};
        QTest::newRow("unchanged value") << QStringList{"exposeTime[0]=30"} << QStringList{} << QStringList{};
        QTest::newRow("camera beyond the count") << QStringList{"exposeTime[5]=60"} << QStringList{}
                                                 << QStringList{};
        QTest::newRow("speed is not live") << QStringList{"cameraSpeed=5"} << QStringList{} << QStringList{};
        QTest::newRow("auto exposure switch re-sends the exposure")
            << QStringList{"autoExposureOn=1"} << QStringList{} << QStringList{"0:Exposure:30", "1:Exposure:30"};
    }

    void camerasGetLiveEditsAndTheirRevert()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, pushed);
        QFETCH(QStringList, reverted);
        startStore();
        FakePusher pusher;
        // A camera count of 2 limits pushes to camera indexes 0 and 1.
        SettingsDraft draft(*m_pm, &pusher, 2);
        for (const QString &text : edits) {
            const Edit e = parseEdit(text);
            QVERIFY(draft.set(e.field, e.value, e.index));
        }
        QCOMPARE(pusher.pushes, pushed);
        pusher.pushes.clear();
        // Returns the values to the running record and pushes the running value only for live
        // settings that still differ from it.
        draft.discard();
        QCOMPARE(pusher.pushes, reverted);
        QVERIFY(std::memcmp(&draft.values(), &draft.running(), sizeof(SysParam)) == 0);
        QVERIFY(!draft.isChanged());
    }

    // Each row gives edits and the exact record text. Fragments follow a fixed order, not the
    // order of the edits: semiAuto is edited first but appears last. An edit with no fragment
    // (firstDelay) leaves only the heading.
    void applyRecordsAndSavesTheChanges_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("text");
        QTest::newRow("first delay has no fragment") << QStringList{"firstDelay=55"} << "Modify the system parameters";
        QTest::newRow("exposure of camera 2")
            << QStringList{"exposeTime[1]=77"}
            << "Modify the system parameters, The exposure time of camera 2is changed from 30 to 77 ";
        QTest::newRow("fragments in their order")
            << QStringList{"semiAuto=1", "filterSize=5", "trigInDelay[0]=15"}
            << "Modify the system parameters, The time delay for detection Prodis changed from 0 to 15"
               ", filter Size is changed from 3 to 5, Semiauto is changed to active";
        QTest::newRow("motion correction on") << QStringList{"motionCorrection=0"}
                                              << "Modify the system parameters, Motion correcte is changed to active";
        QTest::newRow("switch off") << QStringList{"prodDetectEnable=0"}
                                    << "Modify the system parameters, Enable detection prod is changed to deactive";
        QTest::newRow("mould choice")
            << QStringList{"moldSelect=2"}
            << "Modify the system parameters, Molds detected is changed from Left mold to All molds";
        // Camera numbers in the text are index + 1, and camera 1's gain comes before camera 2's
        // contrast although contrast was edited first.
        QTest::newRow("camera 1 gain and camera 2 contrast")
            << QStringList{"contrast[1]=60", "adjustPlus[0]=10"}
            << "Modify the system parameters, The gain of camera 1 is changed from 32 to 10"
               ", the truth of camera 2 is changed from 50 to 60";
    }

    void applyRecordsAndSavesTheChanges()
    {
        QFETCH(QStringList, edits);
        QFETCH(QString, text);
        startStore();
        FakePusher pusher;
        SettingsDraft draft(*m_pm, &pusher, 2);
        QStringList recorded;
        // Collects each line the draft records; exactly one line per apply is expected.
        draft.setRecordSink([&](const QString &line) { recorded << line; });
        for (const QString &e : edits)
            QVERIFY(draft.set(parseEdit(e).field, parseEdit(e).value, parseEdit(e).index));
        QCOMPARE(draft.check(), SettingsDraft::Check::Ok);
        const SettingsDraft::ApplyResult r = draft.apply();
        QVERIFY(r.applied);
        QCOMPARE(r.recordText, text);
        QCOMPARE(recorded, QStringList{text});
        QVERIFY(!draft.isChanged());

        // What the next start reads from PARAM.db.
        const SysParam stored = reloaded();
        // A new draft over the reloaded manager must hold the same bytes as the reloaded record,
        // and each edited field its input, since every input here lies within range.
        SettingsDraft check(*m_pm, nullptr, 2);
        QVERIFY(std::memcmp(&check.values(), &stored, sizeof stored) == 0);
        for (const QString &e : edits)
            QCOMPARE(check.value(parseEdit(e).field, parseEdit(e).index), parseEdit(e).value);
    }

    void passwordIsRecordedButNeverWritten()
    {
        startStore();
        SettingsDraft draft(*m_pm, nullptr, 2);
        // An empty or mismatched pair is refused, and neither marks the draft as changed.
        QCOMPARE(draft.changePassword("", "x"), SettingsDraft::PasswordResult::Empty);
        QCOMPARE(draft.changePassword("secret1", "secret2"), SettingsDraft::PasswordResult::Mismatch);
        QVERIFY(!draft.isChanged());
        const QString longPassword = QStringLiteral("s3cr3t-").repeated(6);  // 42 characters
        QCOMPARE(draft.changePassword(longPassword, longPassword), SettingsDraft::PasswordResult::Changed);
        const SettingsDraft::ApplyResult r = draft.apply();
        QCOMPARE(r.recordText, QStringLiteral("Modify the system parameters, the password has been modified"));
        const SysParam stored = reloaded();
        // The stored form matches the first 32 characters but not the full 42-character input, so
        // only 32 characters are kept.
        QVERIFY(ParameterManager::checkOperatorPassword(stored, longPassword.left(32)));
        QVERIFY(!ParameterManager::checkOperatorPassword(stored, longPassword));
        // Checks that the raw text of the password row does not contain the typed text.
        QVERIFY(!m_dir->row("PARAM.db", "password").contains("s3cr3t"));
    }

    // Each row gives edits, the expected check and its message. Temperature alone counts as an
    // algorithm. Only cameras within the count of 2 count as enabled, so disabling cameras 0 and 2
    // still leaves camera 1.
    void applyRefusesOrSkips_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("message");
        QTest::newRow("no algorithm") << QStringList{"defectEnable=0", "firstDelay=9"}
                                      << int(SettingsDraft::Check::NoAlgorithm)
                                      << "Warning: Detection algorithm is not \r\n enabled, please reset!";
        QTest::newRow("no camera") << QStringList{"cameraEnable[0]=0", "cameraEnable[1]=0"}
                                   << int(SettingsDraft::Check::NoCamera)
                                   << "No camera is enabled, please choose the cameras to enable";
        QTest::newRow("nothing changed") << QStringList{"exposeTime[0]=40", "exposeTime[0]=30"}
                                         << int(SettingsDraft::Check::NothingChanged) << "";
        QTest::newRow("temperature alone is an algorithm")
            << QStringList{"defectEnable=0", "temperatureEnable=1"} << int(SettingsDraft::Check::Ok) << "";
        QTest::newRow("cameras beyond the count do not count")
            << QStringList{"cameraEnable[0]=0", "cameraEnable[2]=0"} << int(SettingsDraft::Check::Ok) << "";
    }

    void applyRefusesOrSkips()
    {
        QFETCH(QStringList, edits);
        QFETCH(int, check);
        QFETCH(QString, message);
        startStore();
        // Snapshots of the row and of the whole file prove that a refused apply writes nothing.
        const QString rowBefore = m_dir->row("PARAM.db", "system3");
        const QByteArray fileBefore = m_dir->readFile("PARAM.db");
        SettingsDraft draft(*m_pm, nullptr, 2);
        QStringList recorded;
        draft.setRecordSink([&](const QString &line) { recorded << line; });
        for (const QString &e : edits)
            draft.set(parseEdit(e).field, parseEdit(e).value, parseEdit(e).index);
        // Copied after editing so the test can show that a refused apply leaves the operator's
        // edits in place.
        const SysParam edited = draft.values();
        const SettingsDraft::ApplyResult r = draft.apply();
        QCOMPARE(int(r.check), check);
        QCOMPARE(r.message, message);
        if (check == int(SettingsDraft::Check::Ok)) {
            QVERIFY(r.applied);
            QCOMPARE(recorded.size(), 1);
            return;
        }
        QVERIFY(!r.applied);
        QVERIFY(recorded.isEmpty());
        QCOMPARE(m_dir->readFile("PARAM.db"), fileBefore);
        QCOMPARE(m_dir->row("PARAM.db", "system3"), rowBefore);
        // A refused draft keeps the operator's edits.
        QVERIFY(std::memcmp(&edited, &draft.values(), sizeof edited) == 0);
    }

    // Columns are the machine type, edits, the follow-up flags joined in the fixed order of the
    // test body, the step list, pushes made by apply and the number of restart notes.
    void applyReportsTheFollowUpWork_data()
    {
        QTest::addColumn<int>("machineType");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("work");
        QTest::addColumn<QVector<int>>("steps");
        QTest::addColumn<QStringList>("pushed");
        QTest::addColumn<int>("notes");
        const QVector<int> standard{0, 1};
        QTest::newRow("offset on two-colour: alignment of four steps, no training")
            << 1 << QStringList{"offset=500"} << "align" << QVector<int>{0, 1, 2, 3} << QStringList{} << 0;
        QTest::newRow("amplify: training only") << 0 << QStringList{"amplify=2"} << "train" << standard
                                                << QStringList{} << 0;
        QTest::newRow("two same parameters: copy, position, train")
            << 0 << QStringList{"moldSyncProd=1"} << "copy,position,train" << standard << QStringList{} << 0;
        QTest::newRow("product off with angle change: no positioning before training")
            << 0 << QStringList{"prodDetectEnable=0", "angle=10"} << "align,train" << QVector<int>{1}
            << QStringList{} << 0;
        QTest::newRow("camera enable: grid") << 0 << QStringList{"cameraEnable[1]=0"} << "grid" << standard
                                             << QStringList{} << 0;
        QTest::newRow("speed: frame rate of every camera")
            << 0 << QStringList{"cameraSpeed=5"} << "rate" << standard << QStringList{"0:FrameRate:5", "1:FrameRate:5"}
            << 0;
        QTest::newRow("external trigger of every camera")
            << 0 << QStringList{"useExternalTrigger=1"} << "trigger" << standard
            << QStringList{"0:ExternalTrigger:1", "1:ExternalTrigger:1"} << 0;
        QTest::newRow("template limit: restart note") << 0 << QStringList{"maxTemplates=5"} << "" << standard
                                                      << QStringList{} << 1;
        // Two settings that each need a restart still produce a single note.
        QTest::newRow("colour camera and io port: one restart note")
            << 0 << QStringList{"colorCamera[0]=1", "ioPort=3"} << "" << standard << QStringList{} << 1;
        QTest::newRow("machine type: restart note") << 0 << QStringList{"machineTypeSetting=2"} << ""
                                                    << standard << QStringList{} << 1;
    }

    void applyReportsTheFollowUpWork()
    {
        QFETCH(int, machineType);
        QFETCH(QStringList, edits);
        QFETCH(QString, work);
        QFETCH(QVector<int>, steps);
        QFETCH(QStringList, pushed);
        QFETCH(int, notes);
        startStore(machineType);
        FakePusher pusher;
        SettingsDraft draft(*m_pm, &pusher, 2);
        for (const QString &e : edits)
            draft.set(parseEdit(e).field, parseEdit(e).value, parseEdit(e).index);
        // Drops pushes made while editing, so only apply's pushes are compared; frame rate and
        // external trigger go to every camera only at apply.
        pusher.pushes.clear();
        const SettingsDraft::ApplyResult r = draft.apply();
        QVERIFY(r.applied);
        const SettingsDraft::FollowUp &f = r.followUp;
        QStringList got;
        if (f.prepareAlignment) got << "align";
        if (f.copyDetectionSteps) got << "copy";
        if (f.rebuildCameraGrid) got << "grid";
        if (f.preparePositioning) got << "position";
        if (f.frameRatePushed) got << "rate";
        if (f.train) got << "train";
        if (f.externalTriggerPushed) got << "trigger";
        QCOMPARE(got.join(','), work);
        QCOMPARE(f.steps, steps);
        QCOMPARE(pusher.pushes, pushed);
        QCOMPARE(f.notes.size(), notes);
        // Every row expects a repaint, whatever else changed.
        QVERIFY(f.repaint);
    }

    // After applying machineTypeSetting 2, the applied record carries machineType 2 and its
    // derived detectEnable and stepTrigger values. The published snapshot and the file read on a
    // new start agree.
    void machineTypeTakesEffectWithItsDerivedFlags()
    {
        startStore(0);
        SettingsDraft draft(*m_pm, nullptr, 2);
        draft.set("machineTypeSetting", 2);
        draft.set("moldSelect", 1);
        draft.set("prodDetectEnable", 0);
        QVERIFY(draft.apply().applied);
        const SysParam &p = *m_pm->activeParams;
        QCOMPARE(p.machineType, 2);
        QCOMPARE(QVector<int>(p.detectEnable, p.detectEnable + 4), (QVector<int>{0, 0, 0, 1}));
        QCOMPARE(p.stepTrigger[0], 3);
        // Readers on other threads see the new record.
        QCOMPARE(m_pm->snapshot()->machineType, 2);
        QCOMPARE(reloaded().machineType, 2);
    }

    // Apply lays the edited fields over the current active record instead of writing the whole
    // draft back, so a value written directly after the draft opened survives.
    void editsLayOverValuesChangedMeanwhile()
    {
        startStore();
        SettingsDraft draft(*m_pm, nullptr, 2);
        draft.set("filterSize", 6);
        // Written elsewhere while the pages are open (the chart's record interval).
        m_pm->activeParams->tempRecordInterval = 45;
        QVERIFY(draft.apply().applied);
        QCOMPARE(m_pm->activeParams->tempRecordInterval, 45);
        QCOMPARE(m_pm->activeParams->filterSize, 6);
    }

    // Needs no store: the station reads two standalone records, while the pusher sends draft
    // values through the station to its device thread.
    void stationPusherPostsToTheDeviceThread()
    {
        SysParam active = initialSysParam();
        SysParam edit = initialSysParam();
        active.exposeTime[0] = 15;
        edit.exposeTime[0] = 20;
        auto *camera = new RecordingCamera;
        CameraStation station(0, camera);
        station.setParamSources(&active, &edit);
        StationCameraPusher pusher({&station}, &active, &edit);

        SysParam draftValues = edit;
        draftValues.exposeTime[0] = 77;
        pusher.push(0, CameraSetting::Exposure, draftValues);
        // Only one station is listed, so index 3 reaches no camera and records nothing.
        pusher.push(3, CameraSetting::Exposure, draftValues);  // no such camera: nothing
        // The station reads its own records again afterwards.
        station.pushExposure(true);
        station.pushExposure(false);
        // Waits up to 5000 ms for the device thread to finish the queued calls before the recorded
        // lists are read.
        QVERIFY(station.deviceThread()->waitIdle(5000));
        QMutexLocker lock(&camera->mutex);
        // 77, then 20, then 15 shows that the calls run in the order they were posted.
        QCOMPARE(camera->exposures, (QVector<int>{77, 20, 15}));
        for (QThread *t : camera->threads)
            QVERIFY(t != QThread::currentThread());
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestSettingsDraft)
#include "tst_settingsdraft.moc"
