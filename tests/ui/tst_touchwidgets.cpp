// The touch widgets offscreen, driven by QTest presses as a finger would: the shared keypads
// follow the focused field, keys type into it, EditBox clamps and steps, the question and
// password boxes answer exactly once and never block the window.
#include "ui/editbox.h"
#include "ui/keypad.h"
#include "ui/keypadhost.h"
#include "ui/look.h"
#include "ui/messagebox.h"
#include "ui/passwordbox.h"
#include "ui/questionbox.h"
#include "ui/touchslider.h"

#include <QApplication>
#include <QFrame>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// A window with the shared keypads, fields of each kind, a button and a label.
struct Screen {
    // Every widget built below is a child of this window, so all of them are deleted with the
    // Screen when a test returns.
    QWidget window;
    // The tests read the keypad currently on show through shownKeypad(), which returns null when
    // none is up.
    KeypadHost *keypads;
    QLineEdit *text;
    QLineEdit *number;
    QLineEdit *plain;  // no keypad wanted
    EditBox *edit;
    QPushButton *button;
    QLabel *label;

    Screen()
    {
        // The window is sized so a keypad fits inside it without covering the field, which
        // keypadFollowsTheFocusedField checks for each kind of field.
        window.resize(1280, 800);
        auto *col = new QVBoxLayout(&window);
        text = new QLineEdit(&window);
        number = new QLineEdit(&window);
        // The QIntValidator is what makes this row expect the numeric keypad rather than the
        // character one.
        number->setValidator(new QIntValidator(0, 999, number));
        plain = new QLineEdit(&window);
        // With the dynamic property "keypad" set to "none", the "keypad none" row expects no
        // keypad at all after a click.
        plain->setProperty("keypad", QStringLiteral("none"));
        edit = new EditBox(&window);
        button = new QPushButton(QStringLiteral("elsewhere"), &window);
        label = new QLabel(QStringLiteral("label"), &window);
        for (QWidget *w : std::initializer_list<QWidget *>{text, number, plain, edit, button, label})
            col->addWidget(w);
        // The stretch keeps the fields packed at the top and leaves the rest of the window's
        // height empty.
        col->addStretch();
        keypads = new KeypadHost(&window);
        window.show();
        // The window is made active so that clicks give focus; each test then waits for
        // qWaitForWindowActive before its first click.
        QApplication::setActiveWindow(&window);
    }
    // Maps the data-tag names to widgets; any other name, "edit" included, gives the EditBox's
    // inner field, since clicks and focus land there and not on the box itself.
    QWidget *field(const QString &name) const
    {
        if (name == "text")
            return text;
        if (name == "number")
            return number;
        if (name == "plain")
            return plain;
        return edit->field();
    }
};

// Finds a key by its label or object name, for example "1" or "keyBackspace"; when the key is
// missing, the failure message is that name.
static void press(Keypad *pad, const QString &label)
{
    QPushButton *key = pad->key(label);
    QVERIFY2(key, qPrintable(label));
    QTest::mouseClick(key, Qt::LeftButton);
}

class TestTouchWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Applied once, before every test, so the font and style sheet that
        // lookUsesTheCjkFontAndOwnIcons checks are already in place.
        Look::apply(qApp);
    }

    void keypadFollowsTheFocusedField_data()
    {
        QTest::addColumn<QString>("field");
        // An empty name means that no keypad should be shown after the click.
        QTest::addColumn<QString>("keypad");  // object name of the keypad shown, empty: none
        QTest::newRow("text field") << "text" << "pCharKeypad";
        QTest::newRow("number validator") << "number" << "pNumericKeypad";
        QTest::newRow("EditBox") << "edit" << "pNumericKeypad";
        QTest::newRow("keypad none") << "plain" << "";
    }
    void keypadFollowsTheFocusedField()
    {
        QFETCH(QString, field);
        QFETCH(QString, keypad);
        Screen s;
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QWidget *f = s.field(field);
        QTest::mouseClick(f, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), f);
        Keypad *shown = s.keypads->shownKeypad();
        // A null keypad is turned into an empty name so that the "keypad none" row compares equal.
        QCOMPARE(shown ? shown->objectName() : QString(), keypad);
        if (!shown)
            return;
        // The keypad's target must be the exact widget that was clicked, which for the EditBox row
        // is its inner field.
        QCOMPARE(shown->target(), f);
        // Placed inside the window and not over the field.
        const QRect fieldRect(f->mapTo(&s.window, QPoint()), f->size());
        // The field's rect is mapped into window coordinates first so it can be compared with the
        // keypad's geometry.
        QVERIFY(s.window.rect().contains(shown->geometry()));
        QVERIFY(!shown->geometry().intersects(fieldRect));
        // Pressing a key keeps it (and the focus); a press on a label hides it, and pressing
        // the field again brings it back.
        press(shown, QStringLiteral("1"));
        // A key press must neither hide the keypad nor take the focus away from the field it types
        // into.
        QVERIFY(shown->isVisible());
        QCOMPARE(QApplication::focusWidget(), f);
        // A QLabel takes no focus by default, yet a press on it must still hide the keypad.
        QTest::mouseClick(s.label, Qt::LeftButton);
        QVERIFY(!s.keypads->shownKeypad());
        QTest::mouseClick(f, Qt::LeftButton);
        // Clicking the field again must bring back the same keypad object, not a new one.
        QCOMPARE(s.keypads->shownKeypad(), shown);
        // A press on a button elsewhere hides it.
        QTest::mouseClick(s.button, Qt::LeftButton);
        QVERIFY(!s.keypads->shownKeypad());
    }

    // A page holding the field closes (hidden, then deleted): the keypad goes with it.
    void keypadHidesWithItsPage()
    {
        QWidget window;
        window.resize(1280, 800);
        auto *button = new QPushButton(QStringLiteral("menu"), &window);
        auto *page = new QFrame(&window);
        // The page holds the field at 10,10 inside its 600 x 200 area, so hiding or deleting the
        // page takes the field with it.
        page->setGeometry(0, 100, 600, 200);
        auto *field = new QLineEdit(page);
        field->setGeometry(10, 10, 300, 64);
        // KeypadHost is declared after window, so it is destroyed first, before window could
        // delete it as a child.
        KeypadHost keypads(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(field, Qt::LeftButton);
        // A plain QLineEdit with no validator gets the character keypad.
        QCOMPARE(keypads.shownKeypad(), keypads.charKeypad());
        page->hide();
        QVERIFY(!keypads.shownKeypad());
        page->show();
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(keypads.shownKeypad(), keypads.charKeypad());
        // Deleting the page deletes the field; the keypad must not stay up for a widget that no
        // longer exists.
        delete page;
        QVERIFY(!keypads.shownKeypad());
        QTest::mouseClick(button, Qt::LeftButton);  // nothing left pointing at the field
        QVERIFY(!keypads.shownKeypad());
    }

    void keysTypeIntoTheField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("keys");  // labels or object names of the keys pressed
        QTest::addColumn<QString>("expected");
        // Trace: 1, 2 and 3 give "123", the backspace key drops the 3, and 4 leaves "124".
        QTest::newRow("digits, point, backspace") << "number" << QStringList{"1", "2", "3", "keyBackspace", "4"} << "124";
        // "C" clears the "99" typed before it, so only the 5 remains.
        QTest::newRow("numeric clear") << "number" << QStringList{"9", "9", "C", "5"} << "5";
        QTest::newRow("letters") << "text" << QStringList{"m", "o", "l", "d"} << "mold";
        // Shift stays latched over "B" and "_" until it is pressed again, so "c" comes out lower
        // case and "keySpace" adds the space before the 7.
        QTest::newRow("shift: capitals and symbols")
            << "text" << QStringList{"a", "keyShift", "B", "_", "keyShift", "c", "keySpace", "7"} << "aB_c 7";
    }
    void keysTypeIntoTheField()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, keys);
        QFETCH(QString, expected);
        Screen s;
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        // Every data row names a QLineEdit field, so this cast does not return null here.
        auto *f = qobject_cast<QLineEdit *>(s.field(field));
        QTest::mouseClick(f, Qt::LeftButton);
        Keypad *pad = s.keypads->shownKeypad();
        QVERIFY(pad);
        for (const QString &k : keys)
            press(pad, k);
        QCOMPARE(f->text(), expected);
        // The spy is created after the typing, so the count holds only the enter press.
        QSignalSpy entered(f, &QLineEdit::returnPressed);
        press(pad, QStringLiteral("keyEnter"));
        QCOMPARE(entered.count(), 1);
        QVERIFY(!s.keypads->shownKeypad());  // enter closes it
    }

    void editBoxClampsAndSteps_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("action");  // "type <keys>", "plus <n>" or "minus <n>"
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        // The stored value is the shown value times scale: "2.5" at scale 10 is stored as 25.
        QTest::newRow("tenths typed") << 0 << 1000 << 10 << 1 << 5 << "type 2.5" << 25 << "2.5";
        // 150 at scale 10 would be 1500, which is above 1000, so 1000 is stored and shown as
        // "100.0" with one decimal.
        QTest::newRow("typed above maximum") << 0 << 1000 << 10 << 1 << 5 << "type 150" << 1000 << "100.0";
        QTest::newRow("typed below minimum") << 10 << 100 << 1 << 1 << 50 << "type 3" << 10 << "10";
        QTest::newRow("negative below minimum") << 0 << 100 << 1 << 1 << 50 << "type -7" << 0 << "0";
        QTest::newRow("negative range") << -50 << 50 << 10 << 1 << 0 << "type -3.5" << -35 << "-3.5";
        // 0.26 times 10 is 2.6, which rounds to 3 and is shown as "0.3".
        QTest::newRow("rounded to the stored unit") << 0 << 100 << 10 << 1 << 0 << "type 0.26" << 3 << "0.3";
        // Scale 100 shows two decimals, so 150 is shown as "1.50".
        QTest::newRow("hundredths") << 0 << 10000 << 100 << 1 << 0 << "type 1.5" << 150 << "1.50";
        // A lone "-" is not a number, so 42 is kept and no valueChanged is expected.
        QTest::newRow("no number: value kept") << 0 << 100 << 1 << 1 << 42 << "type -" << 42 << "42";
        QTest::newRow("huge number") << 0 << 10000 << 1 << 1 << 1 << "type 99999999999999" << 10000 << "10000";
        QTest::newRow("plus in tenths") << 0 << 1000 << 10 << 1 << 25 << "plus 1" << 26 << "2.6";
        // 50 plus 30 is 80, then 110 is clamped to 100, and the third press stays at 100.
        QTest::newRow("plus stops at maximum") << 0 << 100 << 1 << 30 << 50 << "plus 3" << 100 << "100";
        // 12 minus 5 gives 7, then 2, and then -3 is clamped to the minimum 0.
        QTest::newRow("minus stops at minimum") << 0 << 100 << 1 << 5 << 12 << "minus 3" << 0 << "0";
    }
    void editBoxClampsAndSteps()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, scale);
        QFETCH(int, step);
        QFETCH(int, start);
        QFETCH(QString, action);
        QFETCH(int, stored);
        QFETCH(QString, shown);
        Screen s;
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        EditBox *e = s.edit;
        e->setRange(minimum, maximum);
        e->setScale(scale);
        e->setStep(step);
        e->setValue(start);
        // This confirms that the start value was taken unchanged before the action is applied.
        QCOMPARE(e->value(), start);
        // The spy is created after setValue, so only emissions caused by the action are counted.
        QSignalSpy changed(e, &EditBox::valueChanged);
        const QString verb = action.section(' ', 0, 0);
        // section(' ', 1) keeps everything after the first space, so "type 2.5" yields "2.5".
        const QString arg = action.section(' ', 1);
        if (verb == "type") {
            // Typed on the numeric keypad, confirmed by a press elsewhere (the focus leaves).
            QTest::mouseClick(e->field(), Qt::LeftButton);
            Keypad *pad = s.keypads->numericKeypad();
            QVERIFY(pad->isVisible());
            // "C" first clears the start value the field shows, so afterwards the text equals
            // exactly the typed keys.
            press(pad, QStringLiteral("C"));
            for (QChar c : arg)
                press(pad, QString(c));
            QCOMPARE(e->text(), arg);
            // The press on the button moves the focus away, and that focus change is what confirms
            // the typed text.
            QTest::mouseClick(s.button, Qt::LeftButton);
            QVERIFY(!e->field()->hasFocus());
        } else {
            QPushButton *b = verb == "plus" ? e->plusButton() : e->minusButton();
            for (int i = 0; i < arg.toInt(); ++i)
                QTest::mouseClick(b, Qt::LeftButton);
        }
        QCOMPARE(e->value(), stored);
        QCOMPARE(e->text(), shown);
        // A signal is expected only when the stored value differs from start, as in the "no
        // number" row where 42 stays 42.
        QCOMPARE(changed.isEmpty(), stored == start);
        if (!changed.isEmpty())
            QCOMPARE(changed.last().at(0).toInt(), stored);
    }

    void touchSliderSteps()
    {
        TouchSlider t;
        t.setRange(100, 500);
        t.setStep(25);
        // 480 plus the step of 25 would be 505, so the first plus press clamps the value to 500.
        t.setValue(480);
        QSignalSpy changed(&t, &TouchSlider::valueChanged);
        QTest::mouseClick(t.plusButton(), Qt::LeftButton);
        QCOMPARE(t.value(), 500);
        QTest::mouseClick(t.plusButton(), Qt::LeftButton);  // at the end: stays
        QCOMPARE(t.value(), 500);
        QTest::mouseClick(t.minusButton(), Qt::LeftButton);
        QCOMPARE(t.value(), 475);
        QCOMPARE(t.valueLabel()->text(), QStringLiteral("475"));
        // The count is two, for the first plus and the minus; the press at the end emits nothing.
        QCOMPARE(changed.count(), 2);
    }

    void questionIsAnsweredOnce_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void questionIsAnsweredOnce()
    {
        QFETCH(bool, yes);
        Screen s;
        // The box is declared after s, so it is destroyed before the window that is its parent.
        QuestionBox box(&s.window);
        QList<bool> answers;
        box.ask(QStringLiteral("Whether to restart the system?"), [&](bool a) { answers << a; });
        QVERIFY(box.isVisible());
        QCOMPARE(box.text(), QStringLiteral("Whether to restart the system?"));
        // Not modal: the rest of the window still takes presses while the question is open.
        QSignalSpy other(s.button, &QPushButton::clicked);
        QTest::mouseClick(s.button, Qt::LeftButton);
        QCOMPARE(other.count(), 1);
        QVERIFY(answers.isEmpty());
        QTest::mouseClick(yes ? box.yesButton() : box.noButton(), Qt::LeftButton);
        QCOMPARE(answers, QList<bool>{yes});
        QVERIFY(!box.isVisible());
        // A second press (a bounce) and a withdraw afterwards answer nothing more.
        box.yesButton()->click();
        box.withdraw();
        // Pending events are processed so that any queued answer would show up before the list is
        // compared.
        QCoreApplication::processEvents();
        QCOMPARE(answers, QList<bool>{yes});
    }

    // A long question shows every line of its wrapped text, in each language's script.
    void longQuestionShowsEveryLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("chinese") << QStringLiteral("确定要重新采集模板吗？\n所有相机的全部模板将由下一次开模的图片替换；采集后可选择“完成”使用新模板或“放弃”恢复原模板。");
        QTest::newRow("english") << QStringLiteral("Be sure to resample the template?\nEvery template of every camera is replaced by the pictures of the next mould opening; afterwards \"Done\" uses the new templates, \"Discard\" brings the old ones back.");
    }
    void longQuestionShowsEveryLine()
    {
        QFETCH(QString, text);
        Screen s;
        QuestionBox box(&s.window);
        box.ask(text, [](bool) {});
        QVERIFY(box.isVisible());
        // The label is found by object name; its height must cover heightForWidth at its current
        // width, so no wrapped line is cut off.
        auto *label = box.findChild<QLabel *>(QStringLiteral("_lab_boxtext"));
        QVERIFY(label);
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QStringLiteral("%1 px high, the text needs %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
        // The box must fit inside the 1280 x 800 window even for the longest of these texts.
        QVERIFY(s.window.rect().contains(box.geometry()));
    }

    void newerQuestionAnswersTheOlderNo()
    {
        Screen s;
        QuestionBox box(&s.window);
        QList<bool> first, second, third;
        box.ask(QStringLiteral("first"), [&](bool a) { first << a; });
        box.ask(QStringLiteral("second"), [&](bool a) { second << a; });
        // The older question's answer is queued, so it arrives only after ask() returns;
        // QTRY_COMPARE spins the event loop until it does.
        QVERIFY(first.isEmpty());  // answered from the event loop, not inside ask()
        QTRY_COMPARE(first, QList<bool>{false});
        QCOMPARE(box.text(), QStringLiteral("second"));
        QTest::mouseClick(box.yesButton(), Qt::LeftButton);
        QCOMPARE(second, QList<bool>{true});
        box.ask(QStringLiteral("third"), [&](bool a) { third << a; });
        // Withdrawing an open question answers it with false, again from the event loop.
        box.withdraw();
        QVERIFY(!box.isVisible());
        QTRY_COMPARE(third, QList<bool>{false});
        QCOMPARE(first, QList<bool>{false});
        QCOMPARE(second, QList<bool>{true});
    }

    void passwordBox_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("button");  // "ok", "cancel", "enter", "newer"
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("isNull");
        // "keyShift" makes the "A" key available, so the typed text is "12A".
        QTest::newRow("typed, OK") << QStringList{"1", "2", "keyShift", "A"} << "ok" << "12A" << false;
        QTest::newRow("typed, enter key") << QStringList{"x", "9"} << "enter" << "x9" << false;
        // OK with nothing typed answers an empty string that is not null; cancel and a newer
        // request answer a null QString.
        QTest::newRow("empty, OK") << QStringList{} << "ok" << "" << false;
        QTest::newRow("typed, cancel") << QStringList{"1", "2"} << "cancel" << QString() << true;
        QTest::newRow("replaced by a newer request") << QStringList{"1"} << "newer" << QString() << true;
    }
    void passwordBox()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, button);
        QFETCH(QString, expected);
        QFETCH(bool, isNull);
        Screen s;
        auto keypads = s.keypads;
        PasswordBox box(&s.window);
        QList<QString> answers;
        box.askPassword([&](const QString &p) { answers << p; });
        QVERIFY(box.isVisible());
        QVERIFY(box.notice().isEmpty());
        // The shared host shows nothing while the box is open; keys are pressed on box.keypad()
        // instead.
        QVERIFY(!keypads->shownKeypad());  // the box brings its own keypad
        for (const QString &k : keys)
            press(box.keypad(), k);
        QCOMPARE(box.field()->echoMode(), QLineEdit::Password);
        // When nothing is typed, "#" is checked instead, because every string contains the empty
        // string.
        QVERIFY(!box.field()->displayText().contains(expected.isEmpty() ? QStringLiteral("#") : expected));
        if (button == "ok")
            QTest::mouseClick(box.okButton(), Qt::LeftButton);
        else if (button == "cancel")
            QTest::mouseClick(box.cancelButton(), Qt::LeftButton);
        else if (button == "enter")
            press(box.keypad(), QStringLiteral("keyEnter"));
        else  // asked again after a wrong password: the box says so
            box.askPassword([](const QString &) {}, QStringLiteral("The password is wrong"));
        // The newer request's answer may come from the event loop, so the count is polled rather
        // than read at once.
        QTRY_COMPARE(answers.size(), 1);
        if (button == "newer")
            QCOMPARE(box.notice(), QStringLiteral("The password is wrong"));
        QCOMPARE(answers.first(), expected);
        QCOMPARE(answers.first().isNull(), isNull);
        // Only a newer request keeps the box visible, now showing its notice.
        QCOMPARE(box.isVisible(), button == "newer");
        QVERIFY(box.field()->text().isEmpty());  // nothing typed stays behind
    }

    void messageBoxShowsAndHides()
    {
        Screen s;
        MessageBox box(&s.window);
        box.showMessage(QStringLiteral("The system is initializing, \r\n please wait.."));
        QVERIFY(box.shown());
        // The "\r\n" in the message is shown as "\n".
        QCOMPARE(box.text(), QStringLiteral("The system is initializing, \n please wait.."));
        // A second showMessage replaces the text of the box that is already open.
        box.showMessage(QStringLiteral("second"));
        QCOMPARE(box.text(), QStringLiteral("second"));
        QTest::mouseClick(box.okButton(), Qt::LeftButton);
        QVERIFY(!box.shown());
        box.showMessage(QStringLiteral("third"));
        box.hideMessage();
        QVERIFY(!box.shown());
    }

    // Targets for gloved fingers: keys at least 80 px, buttons at least 64 px high.
    void targetsAreLargeEnough()
    {
        Screen s;
        // The test waits for the window to be exposed so that every layout has final sizes before
        // anything is measured.
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QuestionBox question(&s.window);
        question.ask(QStringLiteral("?"), [](bool) {});
        PasswordBox password(&s.window);
        password.askPassword([](const QString &) {});
        QTest::mouseClick(s.text, Qt::LeftButton);
        QTest::mouseClick(s.edit->field(), Qt::LeftButton);
        // The character keypad is shown by hand after the EditBox click so that it is also on
        // screen when its keys are measured.
        s.keypads->charKeypad()->show();
        for (Keypad *pad : std::initializer_list<Keypad *>{s.keypads->numericKeypad(), s.keypads->charKeypad(),
                                                           password.keypad()}) {
            const auto keys = pad->findChildren<QPushButton *>();
            // At least 15 buttons are required, so a pad that has not built its keys fails here
            // instead of passing an empty loop.
            QVERIFY(keys.size() >= 15);
            for (QPushButton *k : keys) {
                // The failure message names the pad and the key that is too small.
                QVERIFY2(k->height() >= 80 && k->width() >= 80, qPrintable(pad->objectName() + ' ' + k->text()));
            }
        }
        for (QPushButton *b : {question.yesButton(), question.noButton(), password.okButton(), s.edit->plusButton(),
                               s.edit->minusButton(), s.button})
            QVERIFY2(b->height() >= 64, qPrintable(b->objectName()));
    }

    void lookUsesTheCjkFontAndOwnIcons_data()
    {
        QTest::addColumn<QString>("icon");
        for (const char *name : {"ok", "ng", "start", "stop", "settings", "camera", "alarm", "backspace", "enter",
                                 "plus", "minus", "help", "language", "shift", "retrain"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void lookUsesTheCjkFontAndOwnIcons()
    {
        QFETCH(QString, icon);
        // The application font's family must be exactly Look::FontFamily after Look::apply in
        // initTestCase.
        QCOMPARE(QApplication::font().family(), QString::fromLatin1(Look::FontFamily));
        // The style sheet must contain a rule for buttons whose "key" property is "true".
        QVERIFY(qApp->styleSheet().contains(QLatin1String("QPushButton[key=\"true\"]")));
        const QImage image = Look::icon(icon).pixmap(48, 48).toImage();
        QVERIFY(!image.isNull());
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        // 48 * 48 / 20 is 115 in integer arithmetic, so more than about 5% of the pixels must have
        // some alpha.
        QVERIFY2(painted > 48 * 48 / 20, qPrintable(QString::number(painted)));
    }
};

// With QApplication included, QTEST_MAIN builds a QApplication, which the widgets in these tests
// need.
QTEST_MAIN(TestTouchWidgets)
#include "tst_touchwidgets.moc"
