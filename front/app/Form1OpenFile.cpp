// Text1's "Open file…" (Ctrl+O) and a file dropped on Text1: the file read on a thread of its
// own while the window keeps answering, then put into Text1 as one step that Undo takes back.
#include "front/app/ExactTextEdit.h"
#include "front/app/Form1.h"
#include "front/app/TextFileLoader.h"

#include "core/dialogs/cCommonDialog.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace {

constexpr char16_t kOpenFilter[] =
    u"All files|*|Text files|*.txt;*.log;*.csv|Scripts|*.vbs;*.vba;*.js;*.ps1;*.bat;*.cmd;*.hta;"
    u"*.htm;*.html;*.py;*.sh";

} // namespace

void Form1::setUpOpenFile()
{
    m_openFile = new QAction(QStringLiteral("Open file\u2026"), this);
    m_openFile->setObjectName(QStringLiteral("openFile"));
    m_openFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_openFile->setShortcutContext(Qt::WindowShortcut);
    addAction(m_openFile);
    connect(m_openFile, &QAction::triggered, this, &Form1::openFile);
    m_Text1->setAcceptsFileDrops(true);
    connect(m_Text1, &ExactTextEdit::fileDropped, this, &Form1::loadFile);
}

void Form1::openFile()
{
    // One open dialog at a time: the window stays usable while it is shown.
    if (m_openDialogShown)
        return;
    dialogs::cCommonDialog dialog(m_services.saveFilePlatform);
    dialog.setFlags(dialogs::OFN_FILEMUSTEXIST | dialogs::OFN_HIDEREADONLY);
    dialog.setFilter(std::u16string(kOpenFilter));
    dialog.setDialogTitle(std::u16string(u"Open file"));
    m_openDialogShown = true;
    const std::optional<dialogs::Error> error = dialog.ShowOpen();
    m_openDialogShown = false;
    if (error) {
        showMessage(fileDialogFailureMessage(
                        *error, QStringLiteral("open-file"), QStringLiteral("Nothing was opened.")),
            QMessageBox::Warning);
        return;
    }
    const std::u16string chosen = dialogs::textOrEmpty(dialog.Filename());
    if (!chosen.empty())
        loadFile(QString::fromStdU16String(chosen));
}

bool Form1::isLoadingFile() const { return m_loadingFile; }

void Form1::loadFile(const QString& path)
{
    // The newest request wins; one still reading ends unheard.
    finishLoadWorker();
    const quint64 generation = ++m_loadGeneration;
    m_loadingFile = true;
    m_loadWorker = std::thread([this, path, generation] {
        auto loaded = std::make_shared<LoadedFile>(loadTextFile(path));
        QMetaObject::invokeMethod(
            this,
            [this, loaded, generation] {
                if (generation != m_loadGeneration)
                    return;
                finishLoadWorker();
                m_loadingFile = false;
                if (!loaded->error.isEmpty()) {
                    showMessage(loaded->error, QMessageBox::Warning);
                    return;
                }
                m_Text1->loadText(loaded->text);
                emit fileLoaded();
            },
            Qt::QueuedConnection);
    });
}

void Form1::finishLoadWorker()
{
    if (m_loadWorker.joinable())
        m_loadWorker.join();
}
