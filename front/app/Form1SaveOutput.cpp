// Save Output, run by Command2, with its two form procedures.
#include "front/app/Form1.h"
#include "front/app/PreviewLabel.h"

#include "core/dialogs/cCommonDialog.h"
#include "core/output/textfile/PosixFileSystem.h"

#include <memory>

// Both branches end with the caller's outcome sentence, so the user learns what became of the
// command whatever the error was.
QString fileDialogFailureMessage(
    const dialogs::Error& error, const QString& dialog, const QString& outcome)
{
    // The number matches only with CommonDialogBase in it; a bare FNERR_BUFFERTOOSMALL falls
    // through to the general text.
    if (error.number == (int32_t(dialogs::FNERR_BUFFERTOOSMALL) | dialogs::CommonDialogBase))
        return QStringLiteral("The chosen path is too long: it must be shorter than 260 "
                              "characters.\n\n") +
            outcome;
    // The parenthesis stays open for an optional description: "save-file" with error 5 and no
    // description gives "The save-file dialog failed (error 5)." before the outcome.
    QString text = QStringLiteral("The %1 dialog failed (error %2").arg(dialog).arg(error.number);
    if (!error.description.empty())
        text += QStringLiteral(": ") + QString::fromStdU16String(error.description);
    return text + QStringLiteral(").\n\n") + outcome;
}

void Form1::Command2_Click()
{
    dialogs::Result<QString> chosen = MyDialogSaveCode();
    if (!chosen) {
        showMessage(fileDialogFailureMessage(chosen.error(), QStringLiteral("save-file"),
                        QStringLiteral("Nothing was saved.")),
            QMessageBox::Warning);
        return;
    }
    const QString& fileName = chosen.value();
    // An empty name without an error means no file was chosen, so the command ends without a
    // message.
    if (fileName.isEmpty())
        return;
    // Read only now: the preview may have changed while the dialog was open.
    QString text = m_lblOutput->caption();
    // A value here is a failure; a successful save shows nothing.
    if (std::optional<output::SaveFailure> failure = LogData(fileName, text))
        showMessage(QString::fromUtf8(output::describeFailure(*failure, fileName.toStdU16String())),
            QMessageBox::Warning);
}

dialogs::Result<QString> Form1::MyDialogSaveCode()
{
    auto dialog = std::make_unique<dialogs::cCommonDialog>(m_services.saveFilePlatform);
    std::optional<dialogs::Error> error = dialog->ShowSave();
    // The name is copied out before the reset below destroys the dialog that holds it.
    QString fileName = QString::fromStdU16String(dialogs::textOrEmpty(dialog->Filename()));
    dialog.reset();
    // An error takes precedence over any name the dialog holds.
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
