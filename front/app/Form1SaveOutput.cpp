// Save Output, run by Command2, with its two form procedures.
#include "front/app/Form1.h"
#include "front/app/PreviewLabel.h"

#include "core/dialogs/cCommonDialog.h"
#include "core/output/textfile/PosixFileSystem.h"

#include <memory>

namespace {

QString dialogFailureMessage(const dialogs::Error& error)
{
    if (error.number == (int32_t(dialogs::FNERR_BUFFERTOOSMALL) | dialogs::CommonDialogBase))
        return QStringLiteral("The chosen path is too long: it must be shorter than 260 "
                              "characters.\n\nNothing was saved.");
    QString text = QStringLiteral("The save-file dialog failed (error %1").arg(error.number);
    if (!error.description.empty())
        text += QStringLiteral(": ") + QString::fromStdU16String(error.description);
    return text + QStringLiteral(").\n\nNothing was saved.");
}

} // namespace

void Form1::Command2_Click()
{
    dialogs::Result<QString> chosen = MyDialogSaveCode();
    if (!chosen) {
        showMessage(dialogFailureMessage(chosen.error()), QMessageBox::Warning);
        return;
    }
    const QString& fileName = chosen.value();
    if (fileName.isEmpty())
        return;
    // Read only now: the preview may have changed while the dialog was open.
    QString text = m_lblOutput->caption();
    if (std::optional<output::SaveFailure> failure = LogData(fileName, text))
        showMessage(QString::fromUtf8(output::describeFailure(*failure, fileName.toStdU16String())),
            QMessageBox::Warning);
}

dialogs::Result<QString> Form1::MyDialogSaveCode()
{
    auto dialog = std::make_unique<dialogs::cCommonDialog>(m_services.saveFilePlatform);
    std::optional<dialogs::Error> error = dialog->ShowSave();
    QString fileName = QString::fromStdU16String(dialogs::textOrEmpty(dialog->Filename()));
    dialog.reset();
    if (error)
        return *error;
    return fileName;
}

std::optional<output::SaveFailure> Form1::LogData(
    const QString& TextFileName, const QString& TextToWrite)
{
    textfile::PosixFileSystem files;
    return output::LogData(files, TextFileName.toStdU16String(), TextToWrite.toStdU16String());
}
