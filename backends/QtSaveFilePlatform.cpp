// Maps the dialog record onto a QFileDialog, saving or opening, and the user's choice back into
// the record.
#include "backends/QtSaveFilePlatform.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

// The NUL-separated description/pattern pairs as Qt name filters; patterns are ';'-separated.
QStringList nameFilters(const dialogs::NullableText& list)
{
    QStringList parts = QString::fromStdU16String(dialogs::textOrEmpty(list)).split(QChar(u'\0'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        filters.append(parts[i] + QStringLiteral(" (") + patterns.join(QChar(u' ')) + QChar(u')'));
    }
    return filters;
}

std::optional<std::u16string> intoBuffer(const QString& text, int32_t size)
{
    if (text.size() >= size) // the closing NUL must fit too
        return std::nullopt;
    std::u16string buffer = text.toStdU16String();
    buffer.resize(size_t(size), u'\0');
    return buffer;
}

// 1-based. With the details hidden Qt names the selected filter by its description alone, which
// need not be unique, so the list's position is asked first.
int32_t chosenFilter(const QFileDialog& dialog, const QStringList& filters)
{
    if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        combo && combo->currentIndex() >= 0 && combo->currentIndex() < filters.size())
        return combo->currentIndex() + 1;
    return int32_t(std::max<qsizetype>(filters.indexOf(dialog.selectedNameFilter()), 0) + 1);
}

} // namespace

int32_t QtSaveFilePlatform::ownerHandle(QWidget* owner)
{
    for (auto it = m_owners.cbegin(); it != m_owners.cend(); ++it) {
        if (it.value() == owner)
            return it.key();
    }
    m_owners.insert(m_nextHandle, owner);
    return m_nextHandle++;
}

int32_t QtSaveFilePlatform::GetSaveFileNameA(dialogs::OPENFILENAME& record)
{
    return runDialog(record, QFileDialog::AcceptSave);
}

int32_t QtSaveFilePlatform::GetOpenFileNameA(dialogs::OPENFILENAME& record)
{
    return runDialog(record, QFileDialog::AcceptOpen);
}

int32_t QtSaveFilePlatform::runDialog(dialogs::OPENFILENAME& record, QFileDialog::AcceptMode mode)
{
    m_extendedError = 0;
    QWidget* owner = record.hwndOwner != 0 ? m_owners.value(record.hwndOwner).data() : nullptr;

    // On the heap: an owner closed meanwhile takes its child dialog with it.
    QPointer<QFileDialog> dialog = new QFileDialog(owner);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(
        mode == QFileDialog::AcceptOpen && (record.Flags & dialogs::OFN_FILEMUSTEXIST)
            ? QFileDialog::ExistingFile
            : QFileDialog::AnyFile);
    dialog->setOption(
        QFileDialog::DontConfirmOverwrite, !(record.Flags & dialogs::OFN_OVERWRITEPROMPT));
    dialog->setWindowModality(owner ? Qt::WindowModal : Qt::NonModal);
    if (record.lpstrTitle)
        dialog->setWindowTitle(QString::fromStdU16String(*record.lpstrTitle));
    if (record.lpstrInitialDir && !record.lpstrInitialDir->empty())
        dialog->setDirectory(QString::fromStdU16String(*record.lpstrInitialDir));
    if (record.lpstrDefExt)
        dialog->setDefaultSuffix(QString::fromStdU16String(*record.lpstrDefExt));

    QStringList filters = nameFilters(record.lpstrFilter);
    if (!filters.isEmpty()) {
        // Shows the descriptions alone, as they were given.
        dialog->setOption(QFileDialog::HideNameFilterDetails);
        dialog->setNameFilters(filters);
        int32_t index = record.nFilterIndex >= 1 && record.nFilterIndex <= filters.size()
            ? record.nFilterIndex
            : 1;
        dialog->selectNameFilter(filters[index - 1]);
    }
    QString initialName = QString::fromStdU16String(dialogs::textOrEmpty(record.lpstrFile));
    initialName.truncate(initialName.indexOf(QChar(u'\0')));
    if (!initialName.isEmpty())
        dialog->selectFile(initialName);

    // exec() would block every window; a local loop keeps the unowned ones live.
    QEventLoop loop;
    QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->show();
    if (dialog->isVisible())
        loop.exec();
    if (!dialog)
        return dialogs::SaveFileCancelled;
    std::unique_ptr<QFileDialog> closed(dialog.data());
    if (closed->result() != QDialog::Accepted || closed->selectedFiles().isEmpty())
        return dialogs::SaveFileCancelled;

    QString path = closed->selectedFiles().constFirst();
    std::optional<std::u16string> file = intoBuffer(path, record.nMaxFile);
    std::optional<std::u16string> title =
        intoBuffer(QFileInfo(path).fileName(), record.nMaxFileTitle);
    if (!file || !title) {
        m_extendedError = dialogs::FNERR_BUFFERTOOSMALL;
        return dialogs::SaveFileFailed;
    }
    record.lpstrFile = std::move(file);
    record.lpstrFileTitle = std::move(title);
    if (!filters.isEmpty())
        record.nFilterIndex = chosenFilter(*closed, filters);
    return dialogs::SaveFileChosen;
}

} // namespace platform
