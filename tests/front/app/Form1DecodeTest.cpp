// Decode in the real window: the two messages, the focus moves, the preview, the progress dialog.
#include "core/decoder/Decoding.h"
#include "front/app/ExactTextEdit.h"
#include "front/app/Form1.h"
#include "front/app/PreviewLabel.h"

#include "tests/core/decoder/DecimalSeparatorCases.h"
#include "tests/core/decoder/DecodeCases.h"
#include "tests/core/decoder/FakeEngine.h"
#include "tests/front/app/ModalBoxes.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace dt = decoder::testing;

namespace {

// Decode is pressed in a real Form1, with fake, deliberately slow or real script engines, and the
// tests read the caption, the focus and any message box. A click returns only when the decode has
// ended or been cancelled, yet events are still handled during it. Whatever must happen while a
// box or the progress dialog is open is therefore armed on a timer before the click. The later
// tests use decodes that would run very long and cancel them through the dialog, Escape or closing
// the window. Destroying the form waits for its worker, which is how they measure how soon an
// evaluation stops.
QString qs(std::u16string_view text) { return QStringView(text).toString(); }

// Shortens the progress delay to 20 ms so that the dialog appears soon in the tests that need it.
Form1Services servicesWith(script::EngineFactory engines)
{
    Form1Services services;
    services.engineFactory = std::move(engines);
    services.progressDelay = std::chrono::milliseconds(20);
    return services;
}

// Maps the expression the engine is given, with the token already replaced by the code, to its
// value: 73 under %CHARCODE%-1 is looked up as 73-1 and gives 72, the H.
std::map<std::u16string, script::Value> answers()
{
    return {{u"73-1", script::Value::longValue(72)}, {u"106-1", script::Value::longValue(105)}};
}

// What the window looked like while its message box was open. Fires before the capture that
// closes the box, since it is armed after it with a shorter interval.
struct WhileOpen {
    // Stays false if no message box was found open, in which case the two fields below mean
    // nothing.
    bool seen = false;
    QString caption;
    QWidget* focus = nullptr;
};

// Arms a poll that records the window's state once, the first time a message box is the active
// modal widget. The result is shared between the caller and the timer's handler, so it lives as
// long as either needs it, and the timer belongs to the form.
std::shared_ptr<WhileOpen> observeWhileOpen(Form1& form)
{
    auto seen = std::make_shared<WhileOpen>();
    auto* timer = new QTimer(&form);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, &form] {
        if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            return;
        seen->seen = true;
        seen->caption = form.lblOutput()->caption();
        // Asks the form for its own focus widget, which stays known while the message box is the
        // active window.
        seen->focus = form.focusWidget();
        timer->stop();
    });
    timer->start();
    return seen;
}

void fill(Form1& form, const QString& text, const QString& separator, const QString& equation)
{
    form.Text1()->setPlainText(text);
    form.Text2()->setText(separator);
    form.Text4()->setText(equation);
}

TEST(Form1Decode, MessagesMoveTheFocusAndThePreviewChangesOnlyAfterwards)
{
    // Each case builds its own window, so the table cannot hold a widget pointer. These lambdas
    // capture nothing and convert to plain function pointers that pick the box from the form at
    // hand.
    auto text2 = [](const Form1& f) -> QWidget* { return f.Text2(); };
    auto text4 = [](const Form1& f) -> QWidget* { return f.Text4(); };
    struct Case {
        const char* name;
        QString text, separator, equation, message;
        QWidget* (*focus)(const Form1&);
        QString captionAfter;
    };
    // The two messages differ in what follows: without a separator the old preview stays, while an
    // equation without the token empties it.
    const Case cases[] = {
        {"missing separator keeps the preview", "72,105", "", "%CHARCODE%",
            qs(decoder::missingSeparatorMessage()), text2, "before"},
        {"equation without the token empties it", "65,66", ",", "x",
            qs(decoder::missingTokenMessage()), text4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnexpectedModalBoxGuard guard;
        Form1 form(servicesWith(dt::fakeEngines(std::make_shared<dt::EngineLog>(), {answers()})));
        form.show();
        fill(form, c.text, c.separator, c.equation);
        form.lblOutput()->setCaption("before");
        // Starts the focus in a box that neither message chooses, so that the move to Text2 or
        // Text4 can be seen.
        form.Text1()->setFocus();

        // The click below does not return while the box is open, so both the capture that closes
        // it and the observer are armed first.
        auto box = captureNextMessageBox();
        auto during = observeWhileOpen(form);
        form.Command1()->click();

        ASSERT_TRUE(box->shown);
        EXPECT_EQ(box->title, "Tessolin");
        EXPECT_EQ(box->text, c.message);
        EXPECT_EQ(box->icon, QMessageBox::Information);
        EXPECT_EQ(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        ASSERT_TRUE(during->seen);
        // Even in the case that ends with an empty preview, the old caption must still show while
        // the message is open.
        EXPECT_EQ(during->caption, "before");
        EXPECT_EQ(during->focus, c.focus(form));
        EXPECT_EQ(form.lblOutput()->caption(), c.captionAfter);
        EXPECT_EQ(form.focusWidget(), c.focus(form));
    }
}

TEST(Form1Decode, DecodesIntoThePreviewTheSameOnEveryClick)
{
    UnexpectedModalBoxGuard guard;
    auto log = std::make_shared<dt::EngineLog>();
    Form1 form(servicesWith(dt::fakeEngines(log, {answers()})));
    form.show();
    // The token is in lower case here: it must be recognised regardless of case, and the box must
    // keep the user's spelling.
    fill(form, "73,106", ",", "%charcode%-1");
    form.Text1()->setFocus();
    form.Command1()->click();
    EXPECT_EQ(form.lblOutput()->caption(), "Hi");
    form.Command1()->click();
    EXPECT_EQ(form.lblOutput()->caption(), "Hi");
    // Two clicks create two engines, so no script state carries over from one decode to the next.
    EXPECT_EQ(log->created, 2);
    EXPECT_EQ(form.focusWidget(), form.Text1());
    EXPECT_EQ(form.Text4()->text(), "%charcode%-1");

    fill(form, "0,128,255", ",", "%CHARCODE%");
    form.Command1()->click();
    // Code 128 comes out as the euro sign, as in Windows code page 1252, and 255 as U+00FF. The
    // expected text is built from QChars because a NUL would end a plain literal.
    EXPECT_EQ(form.lblOutput()->caption(), QString(QChar(0)) + QChar(0x20AC) + QChar(0xFF));
}

TEST(Form1Decode, RealEngineEvaluatesTheEquation)
{
    UnexpectedModalBoxGuard guard;
    Form1 form(servicesWith(script::defaultEngineFactory()));
    form.show();
    // 79 Xor 7 is 72, 110 Xor 7 is 105 and 38 Xor 7 is 33, which spell Hi!. The blanks after the
    // commas belong to the elements and must do no harm.
    fill(form, "79, 110, 38", ",", "%charcode% xor 7");
    form.Command1()->click();
    EXPECT_EQ(form.lblOutput()->caption(), "Hi!");
}

// The window answers every decode case as the decoder does, with the real engine.
TEST(Form1Decode, EveryDecodeCaseInTheWindow)
{
    using decoder::DecodeEnd;
    for (const decoder::testing::DecodeCase& row : decoder::testing::kDecodeCases) {
        SCOPED_TRACE(row.name);
        UnexpectedModalBoxGuard guard;
        Form1 form(servicesWith(script::defaultEngineFactory()));
        form.show();
        fill(form, qs(row.text), qs(row.separator), qs(row.equation));
        form.lblOutput()->setCaption("before");
        form.Text1()->setFocus();
        const bool separatorMessage = row.end == DecodeEnd::EmptySeparator;
        const bool tokenMessage = row.end == DecodeEnd::NoToken;
        std::shared_ptr<CapturedMessageBox> box;
        // Armed just for the rows that end in a message, so box also tells the checks below
        // whether to expect one.
        if (separatorMessage || tokenMessage)
            box = captureNextMessageBox();
        form.Command1()->click();

        if (box) {
            ASSERT_TRUE(box->shown);
            EXPECT_EQ(box->text,
                qs(separatorMessage ? decoder::missingSeparatorMessage()
                                    : decoder::missingTokenMessage()));
        }
        // A missing separator is the one end that leaves the caption alone. All other rows, the
        // one without a token included, show their decoded text.
        EXPECT_EQ(
            form.lblOutput()->caption(), separatorMessage ? QString("before") : qs(row.decoded));
        // The boxes are cast to QWidget so that the branches share the type that focusWidget()
        // returns.
        QWidget* focus = separatorMessage ? static_cast<QWidget*>(form.Text2())
            : tokenMessage                ? static_cast<QWidget*>(form.Text4())
                                          : static_cast<QWidget*>(form.Text1());
        EXPECT_EQ(form.focusWidget(), focus);
    }
}

// Sets LC_ALL, LC_NUMERIC and LANG for its lifetime, then puts back what was there.
class ScopedLocaleEnvironment {
public:
    // Saves all three variables before it changes the first, so the destructor can restore the
    // state from before the test.
    explicit ScopedLocaleEnvironment(const decoder::testing::DecimalSeparatorCase& row)
    {
        for (const char* name : kNames) {
            // The pointer from getenv may become invalid once the environment changes, so the
            // value is copied. An unset variable is kept as nullopt, distinct from one set to an
            // empty string.
            const char* old = std::getenv(name);
            m_saved.push_back(old ? std::optional<std::string>(old) : std::nullopt);
        }
        set(0, row.lcAll);
        set(1, row.lcNumeric);
        set(2, row.lang);
    }
    ~ScopedLocaleEnvironment()
    {
        for (size_t i = 0; i < m_saved.size(); ++i)
            set(i, m_saved[i] ? m_saved[i]->c_str() : nullptr);
    }

private:
    // In order of precedence: LC_ALL overrides LC_NUMERIC, which overrides LANG. The constructor's
    // calls to set() use these indices.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    // Null removes the variable. Setting it to an empty string instead would leave it defined.
    static void set(size_t i, const char* value)
    {
        if (value)
            ::setenv(kNames[i], value, 1);
        else
            ::unsetenv(kNames[i]);
    }
    // Runs parallel to kNames: entry i is the former value of kNames[i].
    std::vector<std::optional<std::string>> m_saved;
};

// 65,5 is B with a decimal comma and no code with a decimal point.
TEST(Form1Decode, DecimalSeparatorFollowsTheEnvironment)
{
    for (const decoder::testing::DecimalSeparatorCase& row :
        decoder::testing::kDecimalSeparatorCases) {
        SCOPED_TRACE(row.name);
        // Comes before the form, so the variables are in place when the window is built and are
        // restored only after it is gone.
        ScopedLocaleEnvironment environment(row);
        UnexpectedModalBoxGuard guard;
        Form1 form(servicesWith(script::defaultEngineFactory()));
        form.show();
        // With a decimal comma 65,5 is 65.5, which rounds to 66, so both elements give B. With a
        // decimal point it is no code, and only the 66 decodes.
        fill(form, "65,5;66", ";", "");
        form.Command1()->click();
        EXPECT_EQ(form.lblOutput()->caption(), row.separator == u',' ? "BB" : "B");
    }
}

TEST(Form1Decode, EngineUnavailableIsToldAndThePreviewKept)
{
    UnexpectedModalBoxGuard guard;
    dt::FakeEngineOptions failing;
    // Makes the fake factory fail, so the decode ends before anything is evaluated. The message
    // must carry this description, and the preview must stay.
    failing.creationFailure = script::Error{429, u"fake", u"ActiveX component can't create object"};
    Form1 form(servicesWith(dt::fakeEngines(std::make_shared<dt::EngineLog>(), failing)));
    form.show();
    fill(form, "72,105", ",", "%CHARCODE%");
    form.lblOutput()->setCaption("before");
    auto box = captureNextMessageBox();
    form.Command1()->click();
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->title, "Tessolin");
    EXPECT_TRUE(box->text.contains("unavailable"));
    EXPECT_TRUE(box->text.contains("ActiveX component can't create object"));
    EXPECT_EQ(form.lblOutput()->caption(), "before");
}

// Returns null for a dialog that exists but is not visible, so callers act only on one the user
// could see.
QProgressDialog* progressDialog(const Form1& form)
{
    auto* dialog = form.findChild<QProgressDialog*>();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// An engine slow enough that the decode outlasts the progress dialog's delay: each evaluation
// sleeps, then gives `answer`.
class SlowEngine : public script::Engine {
public:
    SlowEngine(script::EvalOutcome answer, std::chrono::milliseconds delay) :
        m_answer(std::move(answer)), m_delay(delay)
    {
    }
    std::optional<script::Error> setLanguage(std::u16string_view) override { return std::nullopt; }
    // Ignores the expression and returns the same answer after the delay.
    script::EvalOutcome eval(std::u16string_view) override
    {
        std::this_thread::sleep_for(m_delay);
        return m_answer;
    }

private:
    script::EvalOutcome m_answer;
    std::chrono::milliseconds m_delay;
};

// The lambda holds copies of the answer and the delay, so the factory may outlive this call, and
// it makes a new engine each time it is called.
script::EngineFactory slowEngines(
    script::EvalOutcome answer = {script::Value::longValue(65), false},
    std::chrono::milliseconds delay = std::chrono::milliseconds(1))
{
    return [answer, delay]() -> script::Result<std::unique_ptr<script::Engine>> {
        return std::unique_ptr<script::Engine>(std::make_unique<SlowEngine>(answer, delay));
    };
}

TEST(Form1Decode, CancelInTheProgressDialogKeepsThePreview)
{
    testApplication();
    Form1 form(servicesWith(slowEngines()));
    form.show();
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += "1,";
    fill(form, text, ",", "%CHARCODE%+0");
    form.lblOutput()->setCaption("before");

    bool cancelled = false;
    QTimer timer;
    timer.setInterval(10);
    // The decode keeps handling events while the click below waits, so this handler runs in the
    // middle of it and cancels as soon as the dialog is visible.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* dialog = progressDialog(form)) {
            cancelled = true;
            dialog->cancel();
        }
    });
    timer.start();
    form.Command1()->click();
    timer.stop();

    EXPECT_TRUE(cancelled);
    EXPECT_EQ(form.lblOutput()->caption(), "before");
    EXPECT_FALSE(progressDialog(form));
}

TEST(Form1Decode, InputToTheWindowBringsTheProgressDialogBackAndEscapeCancels)
{
    testApplication();
    Form1 form(servicesWith(slowEngines()));
    form.show();
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += "1,";
    fill(form, text, ",", "%CHARCODE%+0");

    bool seen = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QProgressDialog* dialog = progressDialog(form);
        if (!dialog || seen)
            return;
        // Set before the waits below, which run the event loop and let this timer fire again.
        // Those nested calls see the flag and return.
        seen = true;
        QTest::qWait(50);
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
        // Typing into the window during the decode must bring the dialog to the front and leave
        // Text1 unchanged, which the comparison after the click confirms.
        QTest::keyClick(form.Text1(), Qt::Key_A);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }, 1000));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    timer.start();
    form.Command1()->click();
    timer.stop();

    EXPECT_TRUE(seen);
    EXPECT_EQ(form.Text1()->text(), text);
    EXPECT_FALSE(form.isDecoding());
}

// Once ten elements have spent the work budget, the progress box says so and how long each takes.
TEST(Form1Decode, TheProgressBoxSaysWhenElementsRunOutOfTheWorkBudget)
{
    testApplication();
    // Each evaluation spends its whole work budget, in a few milliseconds.
    Form1 form(
        servicesWith(slowEngines({script::raise(script::ErrorCode::OutOfStringSpace), true, true},
            std::chrono::milliseconds(5))));
    form.show();
    QString text;
    // Different numbers make different expressions, so the slow engine is asked again for each
    // element and ten of them soon run out of budget.
    for (int i = 0; i < 2000; ++i)
        text += QString::number(i) + ",";
    fill(form, text, ",", "%CHARCODE%+0");

    QStringList labels;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QProgressDialog* dialog = progressDialog(form);
        if (!dialog)
            return;
        // Collects the label on each tick until it mentions the budget. The dialog shows after 20
        // ms and ten evaluations take at least 50, so the plain text is seen first.
        labels.append(dialog->labelText());
        if (dialog->labelText().contains("work budget"))
            dialog->cancel();
    });
    timer.start();
    form.Command1()->click();
    timer.stop();

    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front(), "Decoding...");
    const QRegularExpression said("^Decoding\\.\\.\\.\\nElements are running out of the work "
                                  "budget, about \\d+ ms each\\.$");
    // The last label collected is the one that triggered the cancel. The time per element is
    // measured, so any number is accepted.
    EXPECT_TRUE(said.match(labels.back()).hasMatch()) << labels.back().toStdString();
}

// An equation whose every evaluation takes a good part of a second: 44 case mappings of a text
// of a million characters, well inside the work budget.
QString slowEquation()
{
    // Each evaluation maps 44 times a million characters. Multiplying the length by 0 leaves the
    // value at the element's own code.
    return "%CHARCODE% + Len(" + QString("UCase(").repeated(44) + "Space(1000000)" +
        QString(")").repeated(44) + ") * 0";
}

// All different, so that no evaluation is answered from the cache.
QString manyElements(int count)
{
    // A count of 3 gives 0,1,2 and a trailing comma.
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::number(i) + ",";
    return text;
}

// Undisturbed, these decodes would run for minutes, and the loop itself looks at Cancel only every
// few evaluations: ending within a second shows that the evaluation under way was stopped.
constexpr qint64 kStoppedWithinMs = 1000;

TEST(Form1Decode, CancelStopsTheEvaluationUnderWay)
{
    testApplication();
    // Held by pointer so that the test can destroy the window itself and include the wait for the
    // worker in the measured time.
    auto form = std::make_unique<Form1>(servicesWith(script::defaultEngineFactory()));
    form->show();
    fill(*form, manyElements(200), ",", slowEquation());
    form->lblOutput()->setCaption("before");

    QElapsedTimer sinceCancel;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* dialog = progressDialog(*form)) {
            // Started just before the cancel. The dialog is no longer visible afterwards, so later
            // ticks do not restart the clock.
            sinceCancel.start();
            dialog->cancel();
        }
    });
    timer.start();
    form->Command1()->click();
    timer.stop();
    ASSERT_TRUE(sinceCancel.isValid()) << "the progress dialog never showed";
    // The window counts as idle as soon as the click returns, even if the worker is still
    // finishing its evaluation.
    EXPECT_FALSE(form->isDecoding());
    EXPECT_EQ(form->lblOutput()->caption(), "before");
    form.reset(); // waits for the worker
    EXPECT_LT(sinceCancel.elapsed(), kStoppedWithinMs);
}

TEST(Form1Decode, ClosingTheWindowDuringADecodeCancelsItAndEndsTheEventLoop)
{
    testApplication();
    auto form = std::make_unique<Form1>(servicesWith(script::defaultEngineFactory()));
    form->show();
    fill(*form, manyElements(200), ",", slowEquation());
    form->lblOutput()->setCaption("before");

    QElapsedTimer sinceClose;
    // Starts the decode from inside exec(), so that closing the window has to end both the wait
    // within the click and the event loop around it.
    QTimer::singleShot(0, form.get(), [&] { form->Command1()->click(); });
    QTimer::singleShot(200, form.get(), [&] {
        // Makes sure that the close really falls into a running decode, since the checks after it
        // would otherwise prove nothing.
        EXPECT_TRUE(form->isDecoding());
        sinceClose.start();
        form->close();
    });
    // A fallback: if closing does not end the loop, exec() returns 1 and the test fails instead of
    // hanging.
    QTimer::singleShot(60000, [] { QApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->lblOutput()->caption(), "before");
    // Destroying the form waits for the worker, so the time checked next covers the evaluation
    // that was under way.
    form.reset();
    EXPECT_LT(sinceClose.elapsed(), kStoppedWithinMs);
}

// Qt drops a close request from the window system (the title bar's close button) for a window
// that a modal dialog blocks, so the progress dialog must leave the window unblocked.
TEST(Form1Decode, TheCloseButtonWorksWhileTheProgressDialogShows)
{
    testApplication();
    auto form = std::make_unique<Form1>(servicesWith(script::defaultEngineFactory()));
    form->show();
    fill(*form, manyElements(200), ",", slowEquation());

    QElapsedTimer sinceClose;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The clock doubles as a flag: once it runs, the window has been closed and later ticks do
        // nothing.
        if (sinceClose.isValid() || !progressDialog(*form))
            return;
        // close() called from code does not pass through the window system, so it would work even
        // with a modal dialog open. This check is what covers the title bar's button.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        sinceClose.start();
        form->close();
    });
    timer.start();
    QTimer::singleShot(0, form.get(), [&] { form->Command1()->click(); });
    QTimer::singleShot(20000, [] { QApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    timer.stop();
    // If the dialog did not appear, the window was not closed either, and the elapsed time below
    // would have no meaning.
    ASSERT_TRUE(sinceClose.isValid()) << "the progress dialog never showed";
    EXPECT_FALSE(form->isVisible());
    form.reset();
    EXPECT_LT(sinceClose.elapsed(), kStoppedWithinMs);
}

} // namespace
