// The Qt save and open dialogs driven for real on the offscreen platform, through the dialog
// component.
#include "backends/QtSaveFilePlatform.h"
#include "core/dialogs/cCommonDialog.h"
#include "tests/core/output/textfile/TempFolder.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <string>

using dialogs::cCommonDialog;
using testing_support::TempFolder;

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "QtSaveFilePlatformTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

template <class T>
T* visibleWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// Polls until a visible T is there, then hands it to act; gives up with a failure after a while,
// rejecting any file dialog so that the test ends instead of hanging.
template <class T>
void whenShown(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
        T* window = visibleWindow<T>();
        if (!window && clock->elapsed() < 10000)
            return;
        timer->stop();
        timer->deleteLater();
        if (window) {
            act(window);
            return;
        }
        ADD_FAILURE() << "the expected window was not shown";
        if (QFileDialog* dialog = visibleWindow<QFileDialog>())
            dialog->reject();
    });
    timer->start(5);
}

// Ends every dialog once one has stayed open longer than `limit`, failing the test: a step that
// went wrong must not leave a modal dialog waiting for a user who is not there.
class DialogWatchdog {
public:
    explicit DialogWatchdog(std::chrono::milliseconds limit) : m_limit(limit)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { check(); });
        m_timer.start(20);
    }

private:
    void check()
    {
        QList<QDialog*> open;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                open.append(dialog);
        }
        if (open.isEmpty()) {
            m_openFor.invalidate();
            return;
        }
        if (!m_openFor.isValid())
            m_openFor.start();
        if (m_openFor.elapsed() < m_limit.count())
            return;
        m_openFor.invalidate();
        std::string names;
        for (QDialog* dialog : open) {
            names += std::string(names.empty() ? "" : ", ") + dialog->metaObject()->className();
            dialog->done(QDialog::Rejected);
        }
        ADD_FAILURE() << names << " left open; closed";
    }

    std::chrono::milliseconds m_limit;
    QTimer m_timer;
    QElapsedTimer m_openFor;
};

QLineEdit* nameEdit(QFileDialog* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

void typeNameAndPressEnter(QFileDialog* dialog, const QString& name)
{
    QLineEdit* edit = nameEdit(dialog);
    ASSERT_NE(edit, nullptr);
    edit->clear();
    // Key by key, with the characters beyond ASCII arriving as text, as an input method sends them.
    for (QChar c : name)
        QTest::sendKeyEvent(QTest::Click, edit,
            c.unicode() < 0x80 ? Qt::Key(QChar(c).toUpper().unicode()) : Qt::Key_unknown,
            QString(c), Qt::NoModifier);
    QTest::keyClick(edit, Qt::Key_Return);
}

class QtSaveDialog : public testing::Test {
protected:
    void SetUp() override { application(); }

    DialogWatchdog m_watchdog{std::chrono::seconds(15)};
    std::shared_ptr<platform::QtSaveFilePlatform> m_platform =
        std::make_shared<platform::QtSaveFilePlatform>();
    TempFolder m_folder;
    QString folder() const { return QString::fromStdString(m_folder.path().string()); }
};

TEST_F(QtSaveDialog, ADialogLeftOpenIsClosedAndFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            DialogWatchdog watchdog(std::chrono::milliseconds(100));
            cCommonDialog dialog(std::make_shared<platform::QtSaveFilePlatform>());
            dialog.ShowSave();
        },
        "QFileDialog left open");
    // A question asked over the dialog and never answered: both end.
    EXPECT_NONFATAL_FAILURE(
        {
            DialogWatchdog watchdog(std::chrono::milliseconds(100));
            whenShown<QFileDialog>([](QFileDialog* d) {
                QMessageBox question(QMessageBox::Question, QStringLiteral("Tessolin"),
                    QStringLiteral("Replace it?"), QMessageBox::Yes | QMessageBox::No, d);
                question.exec();
            });
            cCommonDialog dialog(std::make_shared<platform::QtSaveFilePlatform>());
            dialog.ShowSave();
        },
        "left open");
}

TEST_F(QtSaveDialog, TypedNameComesBackAsTheFullPath)
{
    std::filesystem::path sub =
        m_folder.path() / std::filesystem::u8path("\xD0\x94\xD0\xB0 \xE6\x96\x87");
    std::filesystem::create_directory(sub);
    cCommonDialog dialog(m_platform);
    dialog.setInitDir(sub.u16string());
    whenShown<QFileDialog>([](QFileDialog* d) {
        typeNameAndPressEnter(d, QString::fromUtf8("\xC3\xA9t\xC3\xA9.txt"));
    });

    EXPECT_EQ(dialog.ShowSave(), std::nullopt);

    EXPECT_EQ(
        dialog.Filename(), (sub / std::filesystem::u8path("\xC3\xA9t\xC3\xA9.txt")).u16string());
    EXPECT_EQ(dialog.FileTitle(), u"\u00e9t\u00e9.txt");
    EXPECT_EQ(dialog.flags(), 0x4);
    EXPECT_EQ(dialog.FilterIndex(), 1);
}

TEST_F(QtSaveDialog, RecordSetsTitleFolderFiltersAndExtension)
{
    cCommonDialog dialog(m_platform);
    dialog.setDialogTitle(u"Pick a file");
    dialog.setInitDir(m_folder.path().u16string());
    dialog.setDefaultExt(u"log");
    dialog.setFilter(u"Text|*.txt|Logs|*.log;*.out");
    dialog.setFilterIndex(2);
    QString title, directory, suffix, selectedFilter;
    QStringList filters;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        directory = d->directory().absolutePath();
        suffix = d->defaultSuffix();
        filters = d->nameFilters();
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(combo, nullptr);
        selectedFilter = combo->currentText();
        QTest::keyClick(combo, Qt::Key_Up); // the user picks the first filter instead
        typeNameAndPressEnter(d, QStringLiteral("notes"));
    });

    EXPECT_EQ(dialog.ShowSave(), std::nullopt);

    EXPECT_EQ(title, QStringLiteral("Pick a file"));
    EXPECT_EQ(directory, folder());
    EXPECT_EQ(suffix, QStringLiteral("log"));
    EXPECT_EQ(filters,
        (QStringList{QStringLiteral("Text (*.txt)"), QStringLiteral("Logs (*.log *.out)")}));
    EXPECT_EQ(selectedFilter, QStringLiteral("Logs")); // the description alone, as given
    EXPECT_EQ(dialog.Filename(), (m_folder / "notes.log").u16string());
    EXPECT_EQ(dialog.FilterIndex(), 1);
    EXPECT_EQ(dialog.Filter(), std::u16string(u"Text\0*.txt", 10));
}

TEST_F(QtSaveDialog, NullMembersLeaveQtsDefaultsAndCancelClears)
{
    cCommonDialog dialog(m_platform);
    QString title, suffix;
    QStringList filters;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        suffix = d->defaultSuffix();
        filters = d->nameFilters();
        d->reject();
    });

    EXPECT_EQ(dialog.ShowSave(), std::nullopt);

    EXPECT_FALSE(title.isEmpty());
    EXPECT_TRUE(suffix.isEmpty());
    EXPECT_EQ(filters.size(), 1); // Qt's own "all files"
    EXPECT_EQ(dialog.Filename(), u"");
    EXPECT_EQ(dialog.FilterIndex(), 0);
}

TEST_F(QtSaveDialog, WithoutOwnerOtherWindowsStayUsable)
{
    QWidget mainWindow;
    auto* button = new QPushButton(QStringLiteral("Decode"), &mainWindow);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    mainWindow.show();
    cCommonDialog dialog(m_platform);
    bool modalWindow = true, hasParent = true;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        modalWindow = QGuiApplication::modalWindow() != nullptr;
        hasParent = d->parentWidget() != nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        d->reject();
    });

    dialog.ShowSave();

    EXPECT_FALSE(modalWindow);
    EXPECT_FALSE(hasParent);
    EXPECT_EQ(clicks, 1);
}

TEST_F(QtSaveDialog, OwnerIsBlockedWhileTheDialogIsOpen)
{
    QWidget owner;
    owner.show();
    cCommonDialog dialog(m_platform);
    dialog.setHwnd(m_platform->ownerHandle(&owner));
    QWidget* parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    bool ownerBlocked = false;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        parent = d->parentWidget();
        modality = d->windowModality();
        ownerBlocked = QGuiApplication::modalWindow() == d->windowHandle();
        d->reject();
    });

    dialog.ShowSave();

    EXPECT_EQ(parent, &owner);
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_TRUE(ownerBlocked);
}

TEST_F(QtSaveDialog, OverwriteQuestionOnlyWithItsFlag)
{
    testing_support::writeBytes(m_folder / "old.txt", "kept");
    for (int flags : {0, 2}) {
        cCommonDialog dialog(m_platform);
        dialog.setInitDir(m_folder.path().u16string());
        dialog.setFlags(flags);
        bool asked = false;
        whenShown<QFileDialog>([&](QFileDialog* d) {
            if (flags) {
                whenShown<QMessageBox>([&](QMessageBox* box) {
                    asked = true;
                    box->button(QMessageBox::No)->click();
                });
            }
            typeNameAndPressEnter(d, QStringLiteral("old.txt"));
            if (d->isVisible())
                d->reject();
        });

        dialog.ShowSave();

        EXPECT_EQ(asked, flags == 2) << "flags " << flags;
        EXPECT_EQ(dialog.Filename(), flags ? u"" : (m_folder / "old.txt").u16string())
            << "flags " << flags;
    }
    EXPECT_EQ(testing_support::readBytes(m_folder / "old.txt"), "kept");
}

TEST_F(QtSaveDialog, PathLongerThanTheBufferFailsWithItsCode)
{
    cCommonDialog dialog(m_platform);
    dialog.setInitDir(m_folder.path().u16string());
    QString name(int(260 - m_folder.path().string().size()), QChar(u'n'));
    whenShown<QFileDialog>([&](QFileDialog* d) { typeNameAndPressEnter(d, name); });

    std::optional<dialogs::Error> error = dialog.ShowSave();

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, 0x3003 | 0x348A);
    EXPECT_EQ(m_platform->CommDlgExtendedError(), 0x3003);
    EXPECT_EQ(dialog.Filename(), u"");
}

// Must-exist: a missing name gets Qt's warning and the dialog stays; an existing one is taken.
TEST_F(QtSaveDialog, OpenTakesOnlyAnExistingFileWhenItMustExist)
{
    testing_support::writeBytes(m_folder / "sample.txt", "72,105");
    cCommonDialog dialog(m_platform);
    dialog.setInitDir(m_folder.path().u16string());
    dialog.setFlags(dialogs::OFN_FILEMUSTEXIST | dialogs::OFN_HIDEREADONLY);
    QFileDialog::AcceptMode mode = QFileDialog::AcceptSave;
    bool warned = false, stayedOpen = false;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        mode = d->acceptMode();
        whenShown<QMessageBox>([&](QMessageBox* box) {
            warned = true;
            box->accept();
        });
        typeNameAndPressEnter(d, QStringLiteral("missing.txt"));
        stayedOpen = d->isVisible();
        nameEdit(d)->setText(QStringLiteral("sample.txt"));
        static_cast<QDialog*>(d)->accept();
    });

    EXPECT_EQ(dialog.ShowOpen(), std::nullopt);

    EXPECT_EQ(mode, QFileDialog::AcceptOpen);
    EXPECT_TRUE(warned);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dialog.Filename(), (m_folder / "sample.txt").u16string());
    EXPECT_EQ(dialog.FileTitle(), u"sample.txt");
    EXPECT_EQ(dialog.flags(),
        dialogs::OFN_FILEMUSTEXIST | dialogs::OFN_PATHMUSTEXIST | dialogs::OFN_HIDEREADONLY);
    EXPECT_EQ(testing_support::readBytes(m_folder / "sample.txt"), "72,105");
}

} // namespace
