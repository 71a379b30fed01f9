// The window as the user finds it: texts, focus, keys, clicks, resizing and closing.
#include "front/app/Form1.h"
#include "backends/UrlOpener.h"
#include "front/app/ExactTextEdit.h"
#include "front/app/LinkLabel.h"
#include "front/app/PreviewLabel.h"

#include "tests/front/app/ModalBoxes.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>
#include <vector>

using layout::Control;

namespace {

// Stands in for the real opener and keeps each request in order, so a test can check the address
// and owner without a browser being started.
struct RecordingOpener : platform::UrlOpener {
    struct Call {
        QWidget* owner;
        QString address;
    };
    std::vector<Call> calls;
    void open(QWidget* owner, const QString& address) override
    {
        calls.push_back({owner, address});
    }
};

// Holds a Form1 with a recording opener and no save platform, so these tests never complete a
// save. The window is built but not shown: a test calls show() when only geometry matters, and
// showActive() when it needs keyboard focus.
class Form1Test : public ::testing::Test {
protected:
    Form1Test()
    {
        testApplication();
        opener = std::make_shared<RecordingOpener>();
        form = std::make_unique<Form1>(Form1Services{opener, {}, nullptr});
    }

    // QApplication::focusWidget() gives a widget only while a window of the application is active,
    // so tests on focus and keys start here.
    void showActive()
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Resizes the client area so that the outer size, with the nominal frame, is W by H twips.
    void resizeOuter(double W, double H)
    {
        // There are 1440 twips to an inch, and the nominal frame takes 120 twips of the width and
        // 510 of the height. At 96 dpi an outer size of 12000 by 9000 becomes 792 by 566 pixels.
        form->resize(int(std::lround((W - 120) * form->logicalDpiX() / 1440)),
            int(std::lround((H - 510) * form->logicalDpiY() / 1440)));
    }

    // At 96 dpi a pixel is 15 twips, so 300 twips give 20 pixels.
    int px(double twips) const { return int(std::lround(twips * form->logicalDpiX() / 1440)); }

    // Declared first so that it outlives the window and still watches while the window is
    // destroyed.
    UnexpectedModalBoxGuard guard;
    std::shared_ptr<RecordingOpener> opener;
    std::unique_ptr<Form1> form;
};

} // namespace

TEST_F(Form1Test, StartsWithTheInitialTextsAndTheFocusInText1)
{
    showActive();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tessolin - By Murrowin"));
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(form->Text1()->toPlainText(), QString());
    EXPECT_EQ(form->Text2()->text(), QString());
    EXPECT_EQ(form->Text4()->text(), QStringLiteral("%CHARCODE%"));
    EXPECT_EQ(form->lblOutput()->caption(), QString());
    EXPECT_EQ(QApplication::focusWidget(), form->Text1());
}

TEST_F(Form1Test, TheTextBoxesHaveNoLengthLimit)
{
    // Far above 32767, the length at which a QLineEdit cuts its text by default.
    const QString longText(100000, u'7');
    form->Text1()->setPlainText(longText);
    form->Text2()->setText(longText);
    form->Text4()->setText(longText);
    EXPECT_EQ(form->Text1()->toPlainText(), longText);
    EXPECT_EQ(form->Text2()->text(), longText);
    EXPECT_EQ(form->Text4()->text(), longText);
}

// Label1's lowest strip lies under the top edge of Text1; there Text1 is drawn on top.
TEST_F(Form1Test, LabelsLieBeneathTheBoxes)
{
    form->show();
    const QPoint inOverlap(px(300), px(600));
    ASSERT_TRUE(form->Label1()->geometry().contains(inOverlap));
    ASSERT_TRUE(form->Text1()->geometry().contains(inOverlap));
    QWidget* top = form->childAt(inOverlap);
    // childAt() returns the innermost widget, which for a scrolling text box can be its viewport,
    // so a descendant of Text1 counts as well.
    EXPECT_TRUE(top == form->Text1() || form->Text1()->isAncestorOf(top));
}

TEST_F(Form1Test, ShowMessageShowsAModalTessolinBoxWithOnlyOk)
{
    showActive();
    // Must come before showMessage(), which blocks until the box is closed.
    const auto box = captureNextMessageBox();
    form->showMessage(QStringLiteral("Please enter a split character."));
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->title, QStringLiteral("Tessolin"));
    EXPECT_EQ(box->text, QStringLiteral("Please enter a split character."));
    EXPECT_EQ(box->icon, QMessageBox::Information);
    EXPECT_EQ(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box->parent, form.get());
}

TEST_F(Form1Test, TabVisitsTheBoxesAndButtonsInACycleBothWays)
{
    showActive();
    // Text1 stands at both ends, so the last step in each direction checks the wrap-around.
    const std::vector<QWidget*> cycle = {form->Text1(), form->Text2(), form->Text4(),
        form->Command1(), form->Command2(), form->Text1()};
    for (size_t i = 1; i < cycle.size(); ++i) {
        // The key goes to whichever widget has the focus now, as it would from a real keyboard, so
        // each step builds on the one before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), cycle[i]) << "after Tab number " << i;
    }
    // The index is unsigned, so it is tested and lowered in the condition. The body sees 4 down to
    // 0, starting from the Text1 at position 5.
    for (size_t i = cycle.size() - 1; i-- > 0;) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), cycle[i])
            << "after Shift+Tab back to position " << i;
    }
    EXPECT_EQ(form->Text1()->toPlainText(), QString()) << "Tab must move the focus, not type a tab";
}

TEST_F(Form1Test, EnterStartsALineInText1AndPressesNoButtonInTheOtherBoxes)
{
    showActive();
    // The spies count clicks over the whole test, including the keys typed in Text1, and are read
    // only at the end.
    QSignalSpy decode(form->Command1(), &QPushButton::clicked);
    QSignalSpy save(form->Command2(), &QPushButton::clicked);

    QTest::keyClicks(form->Text1(), QStringLiteral("72"));
    QTest::keyClick(form->Text1(), Qt::Key_Return);
    QTest::keyClicks(form->Text1(), QStringLiteral("105"));
    EXPECT_EQ(form->Text1()->toPlainText(), QStringLiteral("72\n105"));

    for (ExactTextEdit* box : {form->Text2(), form->Text4()}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus();
        const QString before = box->text();
        QTest::keyClick(box, Qt::Key_Return);
        // Qt reports the keypad's Enter as a different key from Return, so both are tried.
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(box->text(), before);
        EXPECT_EQ(QApplication::focusWidget(), box);
    }
    EXPECT_EQ(decode.count(), 0);
    EXPECT_EQ(save.count(), 0);
}

TEST_F(Form1Test, ClickingACaptionOrThePreviewMovesNoFocus)
{
    showActive();
    form->Text2()->setFocus();
    // The list type is spelled out because the pointers have different classes and no common type
    // would be deduced. Label5 is left out, as clicking it opens a page.
    for (QWidget* target : std::initializer_list<QWidget*>{
             form->Label1(), form->Label2(), form->Label3(), form->Label4(), form->lblOutput()}) {
        SCOPED_TRACE(target->objectName().toStdString());
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(3, 3));
        EXPECT_EQ(QApplication::focusWidget(), form->Text2());
    }
    EXPECT_TRUE(opener->calls.empty());
}

TEST_F(Form1Test, ClickingMoreInfoOpensTheInformationPageOnceAndMovesNoFocus)
{
    showActive();
    form->Text4()->setFocus();
    QTest::mouseClick(form->Label5(), Qt::LeftButton, {}, QPoint(3, 3));
    // Checks for exactly one call, and stops the test before the list is indexed if there was
    // none.
    ASSERT_EQ(opener->calls.size(), 1u);
    EXPECT_EQ(opener->calls[0].address, QStringLiteral("http://tessolin.example/info.html"));
    EXPECT_EQ(opener->calls[0].owner, form.get());
    EXPECT_EQ(QApplication::focusWidget(), form->Text4());
    EXPECT_EQ(form->Label5()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Form1Test, MoreInfoWithoutAnOpenerDoesNothing)
{
    // A separate window with every service left empty. The point is that the click returns
    // normally; the check on Text1 only confirms that the window is still usable.
    Form1 bare{Form1Services{}};
    bare.show();
    QTest::mouseClick(bare.Label5(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(bare.Text1()->toPlainText(), QString());
}

TEST_F(Form1Test, TheFirstShowLaysOutForTheMinimumSize)
{
    form->show();
    EXPECT_EQ(form->outerWidthTwips(), layout::MinimumWidth);
    EXPECT_EQ(form->outerHeightTwips(), layout::MinimumHeight);
    // Half the minimum height of 6375 is 3187.5, and less 1900 that is 1287.5. Halves are exact in
    // a double, so comparing for equality works.
    EXPECT_EQ(form->geometryTwips(Control::Text1).height, 1287.5);
    EXPECT_EQ(form->geometryTwips(Control::Command2).top, 3862.5);
}

TEST_F(Form1Test, AResizeAppliesTheRulesAndPlacesTheControlsInPixels)
{
    form->show();
    resizeOuter(12000, 9000);
    // The width is 12000 - 750 and the height 9000 / 2 - 1900.
    EXPECT_EQ(form->geometryTwips(Control::Text1), (layout::Rect{240, 480, 11250, 2600}));
    EXPECT_EQ(form->geometryTwips(Control::lblOutput), (layout::Rect{240, 5175, 10000, 3000}));
    // Both edges are rounded to pixels and the size is their difference. Rounding the size by
    // itself could differ from this by one pixel.
    EXPECT_EQ(form->Text1()->geometry(),
        QRect(px(240), px(480), px(11250 + 240) - px(240), px(2600 + 480) - px(480)));
    // The left edge keeps a fixed distance from the window's outer width: 12000 - 1650 here and
    // 12000 - 1200 for Label5.
    EXPECT_EQ(form->Command2()->x(), px(10350));
    EXPECT_EQ(form->Label5()->x(), px(10800));

    // At 96 dpi the client height is 5895 / 15 = 393 whole pixels, so the outer height comes back
    // as exactly 6405 and its half twip shows in the layout.
    resizeOuter(12000, 6405);
    EXPECT_EQ(form->geometryTwips(Control::Text1).height, 1302.5);
}

TEST_F(Form1Test, TheWindowCannotBeMadeSmallerThanTheMinimum)
{
    form->show();
    const QSize minimum = form->size();
    form->resize(200, 100);
    EXPECT_EQ(form->size(), minimum);
}

// A size below the minimum that still reaches the window (from a window manager that ignores the
// minimum) is corrected, and the pass that the correction raises lays out the minimum size.
TEST_F(Form1Test, ASizeBelowTheMinimumIsCorrectedAndLaidOutForTheMinimum)
{
    struct Case {
        const char* name;
        double W, H;
    };
    for (const Case& c :
        {Case{"too narrow", 9000, 8010}, Case{"too low", 12000, 5010}, Case{"both", 3000, 2010}}) {
        SCOPED_TRACE(c.name);
        // Each case gets a new window, because a window that has already corrected a small size
        // may keep the next one.
        Form1 small{Form1Services{}};
        small.show();
        const QSize minimum = small.minimumSize();
        // Lifts Qt's own minimum, which would otherwise clamp the resize before the form saw the
        // small size.
        small.setMinimumSize(0, 0);
        small.resize(int(std::lround((c.W - 120) * small.logicalDpiX() / 1440)),
            int(std::lround((c.H - 510) * small.logicalDpiY() / 1440)));
        // Lets events still in the queue, such as those raised by the correction, run before the
        // sizes are read.
        QApplication::processEvents();
        // Each direction is corrected by itself. "too narrow" goes from 9000 to 10200 wide but
        // keeps its height of 8010.
        const double W = std::max(c.W, layout::MinimumWidth);
        const double H = std::max(c.H, layout::MinimumHeight);
        EXPECT_EQ(small.outerWidthTwips(), W);
        EXPECT_EQ(small.outerHeightTwips(), H);
        // True only if the size is at least the minimum in both directions.
        EXPECT_EQ(small.size().expandedTo(minimum), small.size());
        EXPECT_EQ(
            small.geometryTwips(Control::Text1), (layout::Rect{240, 480, W - 750, H / 2 - 1900}));
        EXPECT_EQ(small.geometryTwips(Control::Command2),
            (layout::Rect{W - 1650, H / 2 + 675, 1215, H / 2 - 1500}));
    }
}

// A window manager that keeps the window below the minimum answers each correction with the
// small size again; the window must then stay there instead of asking for ever.
TEST_F(Form1Test, ASizeBelowTheMinimumThatComesBackIsKept)
{
    form->show();
    form->setMinimumSize(0, 0);
    const QSize small(px(9000 - 120), px(8010 - 510));
    int corrections = 0;
    for (int reply = 0; reply < 3; ++reply) {
        // Plays the window manager. The first reply is corrected and counted, the second is kept,
        // and the third asks for the size the window already has.
        form->resize(small);
        QApplication::processEvents();
        if (form->size() != small)
            ++corrections;
    }
    EXPECT_EQ(corrections, 1) << "only the first small size is corrected";
    EXPECT_EQ(form->size(), small);
    // The kept size is laid out by the usual rules although it is below the minimum, which gives a
    // width of 8250 and a height of 2105.
    EXPECT_EQ(form->geometryTwips(Control::Text1).width, 9000 - 750);
    EXPECT_EQ(form->geometryTwips(Control::Text1).height, 8010 / 2 - 1900);
}

TEST_F(Form1Test, ClosingTheWindowEndsTheEventLoopWithoutAQuestion)
{
    showActive();
    // Gives the window some content, so that a question about losing it would have a reason to
    // appear.
    form->Text1()->setPlainText(QStringLiteral("72,105"));
    QTimer::singleShot(0, form.get(), [this] { form->close(); });
    // If closing does not end the loop, this ends it after five seconds with code 1, and the check
    // fails instead of hanging.
    QTimer::singleShot(5000, [] { QApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Form1Test, MaximizingLaysOutForTheMaximizedSizeAndMinimizingChangesNothing)
{
    form->show();
    form->setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    // Without a screen larger than the minimum, the checks below could not tell a maximized layout
    // from the starting one.
    ASSERT_GT(form->width(), form->minimumWidth()) << "the test screen is too small to maximize on";
    const double W = form->outerWidthTwips();
    const double H = form->outerHeightTwips();
    EXPECT_EQ(form->geometryTwips(Control::lblOutput),
        (layout::Rect{240, H / 2 + 675, W - 2000, H / 2 - 1500}));

    const layout::Rect maximized = form->geometryTwips(Control::lblOutput);
    form->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    // The layout from before minimizing must survive, whatever size the window reports while
    // minimized.
    EXPECT_EQ(form->geometryTwips(Control::lblOutput), maximized);

    form->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    // Compared with the width the window has now, so the test does not depend on the exact size it
    // is restored to.
    EXPECT_EQ(form->geometryTwips(Control::lblOutput).width, form->outerWidthTwips() - 2000);
}
