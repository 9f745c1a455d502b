// The cycle's pure rules from tables: what a judged step cuts, shows, counts and stops; which
// input edge starts what on each machine type; the Modbus register map. No board, no timers.
#include "app/cycleregisters.h"
#include "app/ngalarmrules.h"
#include "app/stoplog.h"
#include "app/triggerscan.h"
#include "app/verdictrules.h"
#include "params/sysparam.h"

#include <QtTest>

#include <map>

Q_DECLARE_METATYPE(VerdictRules::StepInput)
Q_DECLARE_METATYPE(VerdictRules::Kind)
Q_DECLARE_METATYPE(VerdictRules::Resume)
Q_DECLARE_METATYPE(ScreenMode)
Q_DECLARE_METATYPE(VerdictRules::Pulse)

namespace {

using namespace VerdictRules;

// A plain standard machine, every output mode off; `settings` sets fields by name ("preCut=5").
SysParam params(const QString &settings = QString())
{
    // Starts from the stock parameters and then forces every field a row might touch to a known
    // value, so each table row depends only on its own settings string and not on the defaults.
    SysParam p = initialSysParam();
    p.machineType = 0;
    p.moldSelect = 2;
    // Chained assignment sets all of these output-mode switches to 0. A row turns one on by name,
    // for example "preCut=5".
    p.okNgPulseOutputs = p.preCut = p.noEjectorSignalInProd = p.ejectorPulseOnProdNg = 0;
    p.cutEjectorOnProdAlarm = p.cutClampOnMoldAlarm = p.separateDetectSignals = p.semiAuto = 0;
    p.cutEjectorWhenClamping = p.cutClampAfterMoldOk = p.cutEjectorAfterProdOk = p.tempAlarmNoStop = 0;
    p.clampPulse = p.ejectorPulse = 0;
    // Product detection is on by default. The "without product detection" rows switch it off with
    // "prodDetectEnable=0".
    p.prodDetectEnable = 1;
    p.stepTrigger[0] = 0;
    p.stepTrigger[1] = 0;
    // The trigger delays are fixed here because they cannot be set by name. timerDelays relies on
    // them: the product delay is 5, and on an automatic standard machine the mould delay is 5 + 10
    // = 15.
    p.trigInDelay[0] = 5;
    p.trigInDelay[1] = 10;
    // Maps each settable name to a pointer to an int32_t member of SysParam. Only these names can
    // appear in a settings string; stepTrigger and trigInDelay must be changed on the returned
    // value instead.
    const std::map<QString, int32_t SysParam::*> fields = {
        {"okNgPulseOutputs", &SysParam::okNgPulseOutputs}, {"preCut", &SysParam::preCut},
        {"noEjectorSignalInProd", &SysParam::noEjectorSignalInProd},
        {"ejectorPulseOnProdNg", &SysParam::ejectorPulseOnProdNg},
        {"cutEjectorOnProdAlarm", &SysParam::cutEjectorOnProdAlarm},
        {"cutClampOnMoldAlarm", &SysParam::cutClampOnMoldAlarm},
        {"separateDetectSignals", &SysParam::separateDetectSignals}, {"semiAuto", &SysParam::semiAuto},
        {"cutEjectorWhenClamping", &SysParam::cutEjectorWhenClamping},
        {"cutClampAfterMoldOk", &SysParam::cutClampAfterMoldOk},
        {"cutEjectorAfterProdOk", &SysParam::cutEjectorAfterProdOk}, {"tempAlarmNoStop", &SysParam::tempAlarmNoStop},
        {"clampPulse", &SysParam::clampPulse}, {"ejectorPulse", &SysParam::ejectorPulse},
        {"prodDetectEnable", &SysParam::prodDetectEnable}, {"machineType", &SysParam::machineType},
        {"moldSelect", &SysParam::moldSelect}};
    // Items are separated by single spaces, and empty pieces are skipped. "cutClampAfterMoldOk=1
    // clampPulse=5" therefore yields two assignments, applied left to right, so a repeated name
    // keeps its last value.
    for (const QString &item : settings.split(' ', Qt::SkipEmptyParts)) {
        // The part before the first '=' is the field name looked up in the map.
        const auto it = fields.find(item.section('=', 0, 0));
        // A misspelt name aborts the run through qFatal, rather than leaving the field at its
        // baseline and letting the row test something else.
        if (it == fields.end())
            qFatal("unknown setting %s", qPrintable(item));
        // The part after the first '=' is parsed as an integer and written through the member
        // pointer.
        p.*(it->second) = item.section('=', 1).toInt();
    }
    return p;
}

// Renders output changes in the order given as "name+" (on) or "name-" (off), joined by spaces.
// The tables therefore check the order of the changes as well as their values.
QString text(const OutputChanges &changes)
{
    // Looked up by the integer value of each change's output, so position i here names output
    // value i.
    static const char *const names[] = {"clamp", "ejector", "alarm", "out4", "out5",
                                        "out6",  "out7",    "out8",  "out9", "out10"};
    QStringList parts;
    for (const OutputChange &c : changes)
        parts << QString("%1%2").arg(names[int(c.output)]).arg(c.on ? '+' : '-');
    return parts.join(' ');
}

// A step input from a few words: "mould ng", "product ok ngview", "mould ng budget=2" ...
StepInput step(const QString &words)
{
    // Fields not named by any word keep StepInput's defaults. "mould ok" thus sets only the side.
    StepInput in;
    // Each word sets one field. "ok" is accepted and changes nothing, so rows read as sentences.
    // "budget=N" takes the text after its seven-character prefix, so "budget=2" gives a recheck
    // budget of 2. Any other word aborts the run.
    for (const QString &w : words.split(' ', Qt::SkipEmptyParts)) {
        if (w == "product") in.side = kProductSide;
        else if (w == "mould") in.side = kMouldSide;
        else if (w == "ng") in.anyNg = true;
        else if (w == "tempng") in.anyTempNg = true;
        else if (w == "ngview") in.screen = ScreenMode::NgAlarm;
        else if (w == "editing") in.screen = ScreenMode::Editing;
        else if (w == "pages") in.pagesOpen = true;
        else if (w.startsWith("budget=")) in.recheckBudget = w.mid(7).toInt();
        else if (w == "reload") in.templateReloadPending = true;
        else if (w == "clear") in.operatorClear = true;
        else if (w == "manual") in.manualRun = true;
        else if (w == "door") in.doorTriggered = true;
        else if (w == "twosided") in.multiSide = true;
        else if (w != "ok") qFatal("unknown word %s", qPrintable(w));
    }
    // The returned input is passed directly to judge() in verdict().
    return in;
}

// The flags of a verdict that are set, as words.
QString flags(const Verdict &v)
{
    // Collects the set flags in this fixed order, whatever the order in Verdict itself. The
    // expected strings in verdict_data must follow it, as in "out5off release show count handoff".
    QStringList f;
    if (v.out5Off) f << "out5off";
    if (v.releaseClampHold) f << "release";
    if (v.queueMouldStep) f << "queue";
    if (v.temperaturePulse) f << "temppulse";
    if (v.showResult) f << "show";
    if (v.resultLedsNg) f << "ledsng";
    if (v.ejectorCutAfterGoodMould) f << "ejectorcut";
    if (v.count) f << "count";
    if (v.productNgPulse) f << "ngpulse";
    if (v.clampPulse) f << "clamppulse";
    if (v.ejectorPulse) f << "ejectorpulse";
    if (v.handOffPictures) f << "handoff";
    return f.join(' ');
}

} // namespace

// Table-driven checks of the pure rule functions. Each *_data slot builds rows from settings
// strings and words, and the matching slot turns the result back into text and compares it by
// column name.
class TestCycleRules : public QObject {
    Q_OBJECT

private slots:
    // One row per case. Each row gives settings, the step in words, and the expected kind, output
    // changes, resume action, screen mode and set flags.
    void verdict_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("input");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("outputs");
        QTest::addColumn<Resume>("resume");
        QTest::addColumn<ScreenMode>("screen");
        QTest::addColumn<QString>("flags");

        // Short aliases for the screen modes that keep the rows on one line.
        const auto R = ScreenMode::ResultShown, M = ScreenMode::Monitoring, N = ScreenMode::NgAlarm;
        const auto none = Resume::None;
        // Good steps: the side's output is allowed, the verdict shown and counted.
        QTest::newRow("mould ok") << "" << "mould ok" << Kind::Ok << "clamp-" << none << R
                                  << "out5off release show count handoff";
        // A good product step allows the ejector but has no "release" flag, unlike the mould step
        // above.
        QTest::newRow("product ok") << "" << "product ok" << Kind::Ok << "ejector-" << none << R
                                    << "out5off show count handoff";
        QTest::newRow("product ok, ejector not signalled") << "noEjectorSignalInProd=1" << "product ok" << Kind::Ok
                                                           << "" << none << R << "out5off show count handoff";
        // With a template reload pending, a good mould still counts but sets no clamp change and
        // no release.
        QTest::newRow("mould ok while the templates reload keeps clamping cut")
            << "" << "mould ok reload" << Kind::Ok << "" << none << R << "out5off show count handoff";
        // A manual run drops only the "count" flag; the outputs and display stay as in an
        // automatic good mould.
        QTest::newRow("mould ok by hand is not counted") << "" << "mould ok manual" << Kind::Ok << "clamp-" << none
                                                         << R << "out5off release show handoff";
        // With pages open, the screen stays in Monitoring and "show" is dropped, but the step is
        // still counted.
        QTest::newRow("mould ok with pages open is not shown") << "" << "mould ok pages" << Kind::Ok << "clamp-"
                                                               << none << M << "out5off release count handoff";
        QTest::newRow("mould ok in the editor is not shown") << "" << "mould ok editing" << Kind::Ok << "clamp-"
                                                             << none << ScreenMode::Editing
                                                             << "out5off release count handoff";
        QTest::newRow("temperature NG without a stop pulses the alarm")
            << "tempAlarmNoStop=1" << "mould ok tempng" << Kind::Ok << "clamp-" << none << R
            << "out5off release temppulse show count handoff";
        QTest::newRow("ejector cut after a good mould")
            << "cutEjectorWhenClamping=1" << "mould ok" << Kind::Ok << "clamp-" << none << R
            << "out5off release show ejectorcut count handoff";
        QTest::newRow("fixed-time clamp after a good mould")
            << "cutClampAfterMoldOk=1 clampPulse=5" << "mould ok" << Kind::Ok << "clamp-" << none << R
            << "out5off release show count clamppulse handoff";
        QTest::newRow("fixed-time ejector after a good product")
            << "cutEjectorAfterProdOk=1 ejectorPulse=5" << "product ok" << Kind::Ok << "ejector-" << none << R
            << "out5off show count ejectorpulse handoff";

        // NG steps.
        QTest::newRow("mould NG stops") << "" << "mould ng" << Kind::Stop << "" << none << N << "count";
        QTest::newRow("mould NG on the door's signal cuts clamping") << "" << "mould ng door" << Kind::Stop
                                                                     << "clamp+" << none << N << "count";
        // A mould NG with rechecks left gives Recheck. It is shown but not counted, and no output
        // changes.
        QTest::newRow("mould NG with re-detections left") << "" << "mould ng budget=2" << Kind::Recheck << ""
                                                          << none << R << "show";
        // Inside the NG alarm view, even with an operator clear, an NG is only shown: no outputs,
        // no flags, and the screen stays in NgAlarm.
        QTest::newRow("NG in the NG alarm view stays") << "" << "mould ng ngview clear" << Kind::ShownOnly << ""
                                                       << none << N << "";
        QTest::newRow("product NG with region pulses does not stop")
            << "ejectorPulseOnProdNg=1 ejectorPulse=5" << "product ng" << Kind::ShownOnly << "" << none << R
            << "show count ngpulse";

        // Leaving the NG alarm view.
        QTest::newRow("mould ok in the NG alarm view restarts detection")
            << "" << "mould ok ngview clear" << Kind::Ok << "clamp-" << Resume::Restart << R
            << "out5off release show handoff";
        // Leaving the NG alarm view on a good product resumes after the product and queues the
        // mould step ("queue"). The step is not counted.
        QTest::newRow("product ok in the NG alarm view runs the mould step")
            << "" << "product ok ngview clear" << Kind::Ok << "ejector-" << Resume::AfterProduct << R
            << "out5off queue show handoff";
        // Semi-automatic operation keeps AfterProduct but drops the queued mould step.
        QTest::newRow("product ok in the NG alarm view, semi-automatic")
            << "semiAuto=1" << "product ok ngview clear" << Kind::Ok << "ejector-" << Resume::AfterProduct << R
            << "out5off show handoff";
        // A multi-side run also drops the queued mould step.
        QTest::newRow("product ok in the NG alarm view, two sides")
            << "" << "product ok ngview clear twosided" << Kind::Ok << "ejector-" << Resume::AfterProduct << R
            << "out5off show handoff";

        // OK and NG pulse outputs.
        QTest::newRow("pulses: NG") << "okNgPulseOutputs=1 clampPulse=5" << "mould ng" << Kind::Pulses
                                    << "clamp+ ejector- alarm+" << none << R << "show ledsng count clamppulse handoff";
        // In pulse-output mode a good mould turns clamp off, ejector on and alarm off. No "ledsng"
        // or "clamppulse" flag is set, unlike the NG row above.
        QTest::newRow("pulses: mould ok") << "okNgPulseOutputs=1" << "mould ok" << Kind::Pulses
                                          << "clamp- ejector+ alarm-" << none << R
                                          << "out5off release show count handoff";
    }
    // Judges the step once; each QTEST fetches the expected value from the column of that name.
    void verdict()
    {
        QFETCH(QString, settings);
        QFETCH(QString, input);
        const Verdict v = judge(params(settings), step(input));
        QTEST(v.kind, "kind");
        QTEST(text(v.outputs), "outputs");
        QTEST(v.resume, "resume");
        QTEST(v.screen, "screen");
        QTEST(flags(v), "flags");
    }

    // Which outputs a camera NG cuts, by side and remaining recheck budget.
    void cameraNgCuts_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("cuts");
        // On the product side with nothing else set, the ejector, clamp and alarm all turn on.
        QTest::newRow("product") << "" << kProductSide << 0 << "ejector+ clamp+ alarm+";
        QTest::newRow("product, pre-cut") << "preCut=5" << kProductSide << 0 << "ejector+ alarm+";
        QTest::newRow("product, separate signals") << "separateDetectSignals=1" << kProductSide << 0
                                                   << "ejector+ alarm+";
        // With region pulses on product NG, a product-side camera NG changes no output at all.
        QTest::newRow("product, region pulses") << "ejectorPulseOnProdNg=1" << kProductSide << 0 << "";
        QTest::newRow("mould") << "" << kMouldSide << 0 << "clamp+ alarm+";
        // With one recheck left, the mould side cuts clamping but does not raise the alarm.
        QTest::newRow("mould, re-detections left") << "" << kMouldSide << 1 << "clamp+";
        // Pre-cut combined with a remaining recheck leaves the mould side with no changes.
        QTest::newRow("mould, pre-cut, re-detections left") << "preCut=5" << kMouldSide << 1 << "";
        QTest::newRow("pulse outputs") << "okNgPulseOutputs=1" << kMouldSide << 0 << "";
    }
    void cameraNgCuts()
    {
        QFETCH(QString, settings);
        QFETCH(int, side);
        QFETCH(int, budget);
        QTEST(text(VerdictRules::cameraNgCuts(params(settings), side, budget)), "cuts");
    }

    // Which outputs are cut when a cycle starts, given which halves are present and whether a
    // product step is pending.
    void cycleStartCuts_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("productHalf");
        QTest::addColumn<bool>("mouldHalf");
        QTest::addColumn<bool>("productPending");
        QTest::addColumn<QString>("cuts");
        QTest::newRow("both halves") << "" << true << true << true << "clamp+ ejector+";
        // Without a pending product step, only clamping is cut even when both halves are present.
        QTest::newRow("no product step") << "" << true << true << false << "clamp+";
        QTest::newRow("pre-cut") << "preCut=5" << true << true << true << "ejector+";
        QTest::newRow("product half only") << "" << true << false << true << "ejector+";
        QTest::newRow("mould half only") << "" << false << true << true << "clamp+";
        // In region-pulse mode a cycle start cuts clamping and switches the ejector and out4 to
        // out10 off, in this order.
        QTest::newRow("region pulses end") << "ejectorPulseOnProdNg=1" << true << true << true
                                           << "clamp+ ejector- out4- out5- out6- out7- out8- out9- out10-";
        QTest::newRow("pulse outputs") << "okNgPulseOutputs=1" << true << true << true << "";
    }
    // The three booleans are passed in the column order: product half, mould half, product
    // pending.
    void cycleStartCuts()
    {
        QFETCH(QString, settings);
        QFETCH(bool, productHalf);
        QFETCH(bool, mouldHalf);
        QFETCH(bool, productPending);
        QTEST(text(VerdictRules::cycleStartCuts(params(settings), productHalf, mouldHalf, productPending)), "cuts");
    }

    // What the end of a timed pulse sets (region output choices 0 and 3 were NG).
    void pulseEnd_data()
    {
        // The end of a timed pulse, with the region output choices fixed to {0, 3} in pulseEnd().
        QTest::addColumn<QString>("settings");
        QTest::addColumn<Pulse>("pulse");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QString>("outputs");
        QTest::newRow("pulses end") << "okNgPulseOutputs=1" << Pulse::Clamp << false << "clamp- ejector- alarm-";
        QTest::newRow("fixed-time clamp") << "" << Pulse::Clamp << false << "clamp+";
        // Once stopped, the end of a fixed-time clamp pulse changes nothing.
        QTest::newRow("fixed-time clamp, stopped") << "" << Pulse::Clamp << true << "";
        QTest::newRow("fixed-time ejector") << "" << Pulse::Ejector << false << "ejector+";
        QTest::newRow("ejector pulse end in pulse mode") << "okNgPulseOutputs=1" << Pulse::Ejector << false
                                                         << "clamp- ejector-";
        // Choice 0 drives output 1: its pulse ends without releasing clamping.
        QTest::newRow("region pulses end") << "ejectorPulseOnProdNg=1" << Pulse::ProductNg << false
                                           << "ejector- out5-";
        // With the ejector not signalled in production, only out5 is switched off at the end of
        // the region pulse.
        QTest::newRow("region pulses end, ejector not signalled")
            << "ejectorPulseOnProdNg=1 noEjectorSignalInProd=1" << Pulse::ProductNg << false << "out5-";
    }
    void pulseEnd()
    {
        QFETCH(QString, settings);
        QFETCH(Pulse, pulse);
        QFETCH(bool, stopped);
        // The last argument is the list of region output choices used by every row above.
        QTEST(text(VerdictRules::pulseEnd(params(settings), pulse, stopped, {0, 3})), "outputs");
    }
    // The output changes are listed in the order returned. The three choices {0, 3, 9} give four
    // changes here, "clamp+ out5+ clamp+ ejector+".
    void productNgPulse()
    {
        QCOMPARE(text(VerdictRules::productNgPulse(params("ejectorPulseOnProdNg=1"), {0, 3, 9})),
                 QString("clamp+ out5+ clamp+ ejector+"));
        // Without region pulses but with the ejector not signalled, choice 2 still gives "out4+".
        QCOMPARE(text(VerdictRules::productNgPulse(params("noEjectorSignalInProd=1"), {2})), QString("out4+"));
    }

    // Inputs 0..4 (operators' 1..5): which start a cycle, which restart the mould step.
    void triggers_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("cycleInputs");
        QTest::addColumn<QString>("restartInputs");
        QTest::newRow("standard") << "" << "0" << "";
        QTest::newRow("standard, semi-automatic") << "semiAuto=1" << "0" << "2";
        QTest::newRow("standard, separate signals") << "separateDetectSignals=1" << "0 2" << "";
        QTest::newRow("two-colour, both moulds") << "machineType=1 moldSelect=2" << "0" << "2 3";
        QTest::newRow("two-colour, left mould") << "machineType=1 moldSelect=0" << "0" << "2";
        QTest::newRow("two-colour, right mould") << "machineType=1 moldSelect=1" << "0" << "3";
        QTest::newRow("turntable, both moulds") << "machineType=2 moldSelect=2" << "0 3" << "2";
        QTest::newRow("turntable, left mould") << "machineType=2 moldSelect=0" << "0" << "2";
        QTest::newRow("turntable, right mould") << "machineType=2 moldSelect=1" << "3" << "2";
    }
    // Scans inputs 0 to 4 and lists those that start a cycle and those that restart the mould step
    // while the first side is current. The lists are joined by spaces, so "0 2" means inputs 0 and
    // 2.
    void triggers()
    {
        QFETCH(QString, settings);
        const SysParam p = params(settings);
        QStringList starts, restarts;
        for (int k = 0; k < 5; ++k) {
            if (TriggerScan::startsCycle(p, k))
                starts << QString::number(k);
            // Only the restart flag of the result is used here; twoColourRestartChoosesTheSide
            // checks which side is chosen.
            if (TriggerScan::mouldRestart(p, k, TriggerScan::kFirstSide).restart)
                restarts << QString::number(k);
        }
        QTEST(starts.join(' '), "cycleInputs");
        QTEST(restarts.join(' '), "restartInputs");
    }

    // On a two-colour machine with both moulds, input 2 restarts the first side even from the
    // second, and input 3 the second side. Step timer 1 maps to step 3 on the second side and to
    // step 1 on the first.
    void twoColourRestartChoosesTheSide()
    {
        const SysParam p = params("machineType=1 moldSelect=2");
        QCOMPARE(TriggerScan::mouldRestart(p, 2, TriggerScan::kSecondSide).side, TriggerScan::kFirstSide);
        QCOMPARE(TriggerScan::mouldRestart(p, 3, TriggerScan::kFirstSide).side, TriggerScan::kSecondSide);
        QCOMPARE(TriggerScan::stepOfTimer(p, 1, TriggerScan::kSecondSide), 3);
        QCOMPARE(TriggerScan::stepOfTimer(p, 1, TriggerScan::kFirstSide), 1);
    }

    // Step timer 1 on input k with stepTrigger 255 (either side input).
    void eitherSideTrigger_data()
    {
        QTest::addColumn<int>("machineType");
        QTest::addColumn<QString>("inputs");
        QTest::newRow("two-colour") << 1 << "2 3";
        QTest::newRow("turntable") << 2 << "0 3";
    }
    // Step timer 1 gets the either-side trigger, and the inputs that start it are listed per
    // machine type.
    void eitherSideTrigger()
    {
        QFETCH(int, machineType);
        SysParam p = params();
        p.machineType = machineType;
        p.stepTrigger[1] = TriggerScan::kEitherSide;
        QStringList inputs;
        for (int k = 0; k < 5; ++k)
            if (TriggerScan::startsTimer(p, 1, k))
                inputs << QString::number(k);
        QTEST(inputs.join(' '), "inputs");
        // Timer 2's trigger slot is left at 0 by params(), and the check expects it not to start
        // on input 0.
        QVERIFY(!TriggerScan::startsTimer(p, 2, 0));  // timers without a trigger slot start on nothing
    }

    // The mould delay counts from the end of the product delay on an automatic standard machine.
    void timerDelays_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("mouldDelay");
        QTest::newRow("automatic") << "" << 15;
        QTest::newRow("semi-automatic") << "semiAuto=1" << 10;
        QTest::newRow("without product detection") << "prodDetectEnable=0" << 10;
        QTest::newRow("two-colour") << "machineType=1" << 10;
    }
    // The product delay comes from timer 0 with no previous delay: 5. The mould delay is given
    // that 5; an automatic standard machine adds it to its own 10, giving 15, while the other rows
    // give 10 alone.
    void timerDelays()
    {
        QFETCH(QString, settings);
        const SysParam p = params(settings);
        const int product = TriggerScan::timerDelay(p, 0, 0);
        QCOMPARE(product, 5);
        QTEST(TriggerScan::timerDelay(p, 1, product), "mouldDelay");
    }

    // Where every mould opening is followed by a cut and a mould verdict, the IO link cuts
    // clamping by itself at the opening.
    void mouldOpenCuts_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("cuts");
        QTest::newRow("standard") << "" << true;
        QTest::newRow("semi-automatic") << "semiAuto=1" << true;
        QTest::newRow("mould half on input 3") << "separateDetectSignals=1" << false;
        QTest::newRow("pre-cut before the mould step") << "preCut=5" << false;
        QTest::newRow("pulse outputs") << "okNgPulseOutputs=1" << false;
        QTest::newRow("cut only on a mould alarm") << "cutClampOnMoldAlarm=1" << false;
        QTest::newRow("two-colour") << "machineType=1" << false;
        QTest::newRow("turntable") << "machineType=2" << false;
    }
    // True only for the plain standard rows; each single option listed, and both other machine
    // types, turn the automatic cut off.
    void mouldOpenCuts()
    {
        QFETCH(QString, settings);
        QTEST(VerdictRules::mouldOpenCuts(params(settings)), "cuts");
    }

    // After the result display the next step is awaited; product steps are skipped without
    // product detection.
    void nextAwaitedStep_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("stepCount");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("next");
        QTest::newRow("product, then mould") << "" << 2 << 0 << 1;
        QTest::newRow("mould, then product") << "" << 2 << 1 << 0;
        QTest::newRow("mould, product off: mould again") << "prodDetectEnable=0" << 2 << 1 << 1;
        QTest::newRow("four steps: second side's product") << "machineType=1" << 4 << 1 << 2;
        QTest::newRow("four steps, product off: second side's mould") << "machineType=1 prodDetectEnable=0" << 4 << 1 << 3;
        QTest::newRow("four steps: back to the first") << "machineType=1" << 4 << 3 << 0;
    }
    // shown is the step whose result was displayed and stepCount the steps per cycle. For example,
    // four steps with step 3 shown wraps to 0, and with product detection off, step 1 is followed
    // by step 3, skipping product step 2.
    void nextAwaitedStep()
    {
        QFETCH(QString, settings);
        QFETCH(int, stepCount);
        QFETCH(int, shown);
        QTEST(TriggerScan::nextAwaitedStep(params(settings), shown, stepCount), "next");
    }

    // The NG alarm view's "Don't Detect" and "Add As Template": refusals and the camera acted on.
    // Facts: shown camera / camera count, then words.
    void ngAlarmActions_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("cameras");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<QString>("dontDetect");
        QTest::addColumn<QString>("addTemplate");
        QTest::newRow("NG camera shown") << 1 << 2 << "ng templates" << "camera 1" << "camera 1";
        QTest::newRow("all cameras shown") << 2 << 2 << "ng templates" << "all" << "switch";
        QTest::newRow("good camera beside an NG") << 0 << 2 << "ok ng templates" << "switch" << "switch";
        QTest::newRow("door not opened yet") << 1 << 2 << "ng templates door" << "door" << "door";
        QTest::newRow("door opened") << 1 << 2 << "ng templates door opened" << "camera 1" << "camera 1";
        QTest::newRow("one template per step") << 1 << 2 << "ng" << "camera 1" << "one template";
        // A single camera with the selector on "all": the camera is the only one there is.
        QTest::newRow("single camera, selector on all") << 1 << 1 << "ng templates" << "camera 0" << "camera 0";
        QTest::newRow("restored stop, nothing judged yet") << 2 << 2 << "ok templates" << "all" << "switch";
    }
    // Builds the facts from the row's words: "ok" marks the shown camera good, "ng" that an NG is
    // shown, "door" the door rule, "opened" the door released.
    void ngAlarmActions()
    {
        QFETCH(int, shown);
        QFETCH(int, cameras);
        QFETCH(QString, facts);
        const QStringList w = facts.split(' ');
        NgAlarmRules::Facts f;
        f.shownCamera = shown;
        f.cameraCount = cameras;
        f.shownCameraOk = w.contains("ok");
        f.ngShown = w.contains("ng");
        f.doorRule = w.contains("door");
        f.doorReleased = w.contains("opened");
        // "templates" allows 10 templates per step, otherwise 1. That single limit is what refuses
        // "Add As Template" in the "one template per step" row.
        f.maxTemplates = w.contains("templates") ? 10 : 1;
        // A refusal is reported instead of the target. Only when there is none does the text name
        // "all" or the camera number.
        auto text = [](const NgAlarmRules::Target &t) {
            switch (t.refusal) {
            case NgAlarmRules::Refusal::OpenDoorFirst: return QString("door");
            case NgAlarmRules::Refusal::SwitchToNgCamera: return QString("switch");
            case NgAlarmRules::Refusal::OneTemplateOnly: return QString("one template");
            case NgAlarmRules::Refusal::None: break;
            }
            return t.allCameras ? QString("all") : QString("camera %1").arg(t.camera);
        };
        QTEST(text(NgAlarmRules::dontDetect(f)), "dontDetect");
        QTEST(text(NgAlarmRules::addTemplate(f)), "addTemplate");
    }

    // The log keeps the stops of the day of the newest one, at most kMaxEntries of them, the
    // oldest going first; the stop left open before a new one ends as a restart.
    void stopLogKeepsTheDay_data()
    {
        QTest::addColumn<int>("yesterday");   // stops begun the day before
        QTest::addColumn<int>("today");       // stops begun today, before the new one
        QTest::addColumn<int>("kept");        // entries after the new stop
        QTest::addColumn<int>("firstStep");   // the step of the oldest entry kept
        QTest::newRow("yesterday's go") << 3 << 2 << 3 << 0;
        QTest::newRow("empty log") << 0 << 0 << 1 << 99;
        QTest::newRow("a full day drops its oldest") << 1 << StopLog::kMaxEntries << StopLog::kMaxEntries << 1;
    }
    // Builds a log from stops a day apart and checks what remains after one more stop.
    void stopLogKeepsTheDay()
    {
        QFETCH(int, yesterday);
        QFETCH(int, today);
        QFETCH(int, kept);
        QFETCH(int, firstStep);
        // A fixed local noon keeps all test stops inside one calendar day, with yesterday's
        // exactly one day earlier.
        const qint64 noon = QDateTime(QDate(2026, 12, 14), QTime(12, 0)).toMSecsSinceEpoch();
        const qint64 dayMs = 24 * 3600 * 1000LL;
        StopLog log;
        // Yesterday's stops are one second apart with steps 50, 51 and so on, so none of them can
        // match the firstStep values expected today.
        for (int i = 0; i < yesterday; ++i)
            log.begin(noon - dayMs + i * 1000, 50 + i, 1);
        // Today's stops have steps 0, 1, and so on. With two of them plus the new stop, the first
        // row keeps 3 entries starting at step 0.
        for (int i = 0; i < today; ++i)
            log.begin(noon + i * 1000, i, 1);  // each begin ends the one before
        // The new stop comes one second after the last of today's, with step 99 and camera mask 3.
        // In the empty-log row it is the only entry, hence firstStep 99.
        log.begin(noon + (today + 1) * 1000, 99, 3);
        QCOMPARE(log.entries().size(), kept);
        QCOMPARE(log.entries().first().step, firstStep);
        // The newest stop has not ended yet, so it is still Open and carries the mask it was begun
        // with.
        QCOMPARE(log.entries().last().how, StopLog::Clear::Open);
        QCOMPARE(log.entries().last().cameraMask, 3);
        // The entry just before the new stop was ended by it, so it is recorded as a restart.
        if (kept > 1)
            QCOMPARE(log.entries().at(kept - 2).how, StopLog::Clear::Restart);
        // ofDay keeps only the entries begun on the day of the given time: all kept entries today,
        // none on the next day.
        QCOMPARE(StopLog::ofDay(log.entries(), noon).size(), kept);
        QVERIFY(StopLog::ofDay(log.entries(), noon + dayMs).isEmpty());
    }

    // Checks the Modbus counter map and the verdict, temperature and stop blocks built from fixed
    // counts.
    void registerMap()
    {
        using namespace ModbusRegisterMap;
        ProductionCounters c;
        c.total = 70000;
        c.ng = 3;
        c.cameraTotal[0] = 10;
        c.cameraNg[0] = 4;
        c.cameraTotal[1] = 7;
        // For two cameras there are 3 overall registers plus 3 per camera. Addresses start at 50
        // and step by 2, so camera 1's first counter is at 56 + 3 * 2 = 62, and its second at 66 =
        // 62 + 4.
        const QVector<Counter> regs = counters(c, 2);
        QCOMPARE(regs.size(), 3 + 2 * 3);
        QCOMPARE(regs[0], (Counter{50, 70000}));
        // The third overall register holds total minus NG: 70000 - 3 = 69997.
        QCOMPARE(regs[2], (Counter{54, 69997}));
        QCOMPARE(regs[3], (Counter{56, 10}));
        QCOMPARE(regs[4], (Counter{58, 4}));
        // The third per-camera register is that camera's total minus its NG: 10 - 4 = 6.
        QCOMPARE(regs[5], (Counter{60, 6}));
        QCOMPARE(regs[8], (Counter{66, 7}));

        const QVector<uint16_t> verdict = verdictBlock({{true, true, true}, {false, true, false}});
        QCOMPARE(verdict, (QVector<uint16_t>{2, 1, 2, 1, 1, 1, 2, 1, 2}));
        // An empty verdict list still gives three registers, each 1.
        QCOMPARE(verdictBlock({}), (QVector<uint16_t>{1, 1, 1}));

        // Signed, rounded, high word first; the registers of a longer list before go back to 0.
        QCOMPARE(temperatureBlock({-1.4, 70000.6}, 6), (QVector<uint16_t>{0xFFFF, 0xFFFF, 1, 4465, 0, 0}));
        // Above, -1.4 rounds to -1, giving 0xFFFF in both words, and 70000.6 rounds to 70001 = 1 *
        // 65536 + 4465. The requested register count is filled with zeros, so an empty list asking
        // for 2 gives {0, 0}.
        QCOMPARE(temperatureBlock({}, 2), (QVector<uint16_t>{0, 0}));
        // A stop on the mould side is reported as the value 2.
        QCOMPARE(ngStopValue(kMouldSide), uint16_t(2));
    }
};

// Builds main() without any application object; the rules under test are plain function calls that
// need no event loop.
QTEST_APPLESS_MAIN(TestCycleRules)
#include "tst_cyclerules.moc"
