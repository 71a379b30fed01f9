// Text1's "Extract codes": one array goes straight in, several are offered, one undo goes back.
#include "front/app/ArrayPicker.h"
#include "front/app/ExactTextEdit.h"
#include "front/app/Form1.h"

#include "tests/core/decoder/FakeEngine.h"
#include "tests/front/app/ContextMenus.h"
#include "tests/front/app/ModalBoxes.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Waits for the picker, hands it to `act`, and records its rows.
struct PickerSeen {
    bool shown = false;
    QStringList rows;
};

// Call it before the action that opens the picker: the picker is modal, so that action does not
// return until the picker is closed. For the same reason act must end with accept() or reject().
std::shared_ptr<PickerSeen> whenPickerOpens(std::function<void(ArrayPicker&)> act)
{
    auto seen = std::make_shared<PickerSeen>();
    auto* timer = new QTimer;
    modal_boxes_detail::pendingCaptures().append(timer); // expected: the guard lets it be
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, act] {
        auto* picker = qobject_cast<ArrayPicker*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        timer->stop();
        // deleteLater, because this code runs in the timer's own slot.
        timer->deleteLater();
        modal_boxes_detail::pendingCaptures().removeAll(timer);
        seen->shown = true;
        // The rows are read before act, which closes the picker.
        for (int i = 0; i < picker->list()->count(); ++i)
            seen->rows << picker->list()->item(i)->text();
        act(*picker);
    });
    timer->start();
    return seen;
}

class Form1ExtractTest : public ::testing::Test {
protected:
    Form1ExtractTest()
    {
        testApplication();
        // No engine factory is set: these tests leave the equation alone, and the one that needs
        // an engine builds a form of its own.
        form = std::make_unique<Form1>(Form1Services{});
        form->show();
    }

    // The script as if pasted: an edit that can be undone, not a fresh document.
    void paste(const QString& script)
    {
        // insertPlainText() replaces the selection and keeps the undo history, which
        // setPlainText() would clear.
        form->Text1()->selectAll();
        form->Text1()->insertPlainText(script);
    }

    // Returns the texts of the menu's entries, so that a test can also check what else was on
    // offer.
    QStringList extractFromMenu()
    {
        return chooseFromContextMenu(form->Text1(), QStringLiteral("Extract codes"));
    }

    // Declared before the form and so destroyed after it, which keeps the guard in force while the
    // window goes away.
    UnexpectedModalBoxGuard guard;
    std::unique_ptr<Form1> form;
};

TEST_F(Form1ExtractTest, OneArrayReplacesTheScriptAndOneUndoBringsItBack)
{
    // Three ways to write a code in one chain: 72, &H69 (6 * 16 + 9 = 105) and 30+3 = 33. The
    // chain runs on over the line break after the underscore, and the 1 in the first line is no
    // part of it.
    const QString script = QStringLiteral("Set x = 1\nExecute Chr(72) & Chr(&H69) & _\n Chr(30+3)");
    paste(script);
    // Something other than a comma, to show that extracting sets the separator to the one it
    // writes.
    form->Text2()->setText(QStringLiteral(";"));
    const QStringList entries = extractFromMenu();
    EXPECT_TRUE(entries.contains(QStringLiteral("Extract codes")));
    EXPECT_TRUE(entries.contains(QStringLiteral("Select All"))); // the box's own entries stay
    EXPECT_EQ(form->Text1()->toPlainText(), QStringLiteral("72,105,33"));
    EXPECT_EQ(form->Text2()->text(), QStringLiteral(","));

    QTest::keyClick(form->Text1(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->Text1()->toPlainText(), script);
}

TEST_F(Form1ExtractTest, SeveralArraysAreOfferedWithWhatTheyDecodeTo)
{
    paste(QStringLiteral("a = [72, 105];\n\nb = String.fromCharCode(0x4F, 0x4B, 10, 300);"));
    auto seen = whenPickerOpens([](ArrayPicker& picker) {
        picker.list()->setCurrentRow(1);
        picker.accept();
    });
    extractFromMenu();
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->rows,
        QStringList({QStringLiteral("Line 1, 2 codes: \"Hi\""),
            QStringLiteral("Line 3, 4 codes: \"OK\\n\"")}));
    EXPECT_EQ(form->Text1()->toPlainText(), QStringLiteral("79,75,10,300"));
}

TEST_F(Form1ExtractTest, ThePickerShowsTheStartWithTheEquationApplied)
{
    Form1Services services;
    // Only the codes of the first array have answers, 73-1 = 72 and 106-1 = 105. For this reason
    // the second row's text is not compared.
    services.engineFactory = decoder::testing::fakeEngines(
        std::make_shared<decoder::testing::EngineLog>(),
        decoder::testing::FakeEngineOptions(
            {{u"73-1", script::Value::longValue(72)}, {u"106-1", script::Value::longValue(105)}}));
    // Takes the place of the fixture's window, which has no engine.
    form = std::make_unique<Form1>(services);
    form->show();
    form->Text4()->setText(QStringLiteral("%CHARCODE%-1"));
    paste(QStringLiteral("a = [73,106]; b = [1,2]"));
    // Rejecting must leave Text1 as it was, which the last check confirms.
    auto seen = whenPickerOpens([](ArrayPicker& picker) { picker.reject(); });
    extractFromMenu();
    ASSERT_EQ(seen->rows.size(), 2);
    EXPECT_EQ(seen->rows[0], QStringLiteral("Line 1, 2 codes: \"Hi\""));
    EXPECT_EQ(form->Text1()->toPlainText(), QStringLiteral("a = [73,106]; b = [1,2]")); // cancelled
}

TEST_F(Form1ExtractTest, NoArrayLeavesTheBoxesAndSaysSo)
{
    // Plenty of numbers, but parted by dashes, dots and words, so none of them form an array.
    paste(QStringLiteral("Released 2024-01-05, version 1.2.3, 3 of 12 hosts."));
    auto box = captureNextMessageBox();
    form->extractCodes();
    EXPECT_TRUE(box->shown);
    EXPECT_EQ(box->text, QStringLiteral("No character-code array was found in the encoded text."));
    EXPECT_EQ(form->Text1()->toPlainText(),
        QStringLiteral("Released 2024-01-05, version 1.2.3, 3 of 12 hosts."));
    // The separator is set only when codes are extracted, so here it is still empty.
    EXPECT_EQ(form->Text2()->text(), QString());
}

} // namespace
