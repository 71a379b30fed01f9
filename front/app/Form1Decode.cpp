// Decode, run by Command1: read the boxes, decode, then focus, message and caption in that order.
#include "front/app/Form1.h"

#include "core/decoder/DecimalSeparator.h"
#include "core/decoder/Decode.h"
#include "front/app/PreviewLabel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>

#include <memory>
#include <string_view>

namespace {

std::u16string_view view(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())};
}

// Shows a progress dialog with Cancel once a decode has run for about half a second.
class DecodeProgress {
public:
    explicit DecodeProgress(QWidget* window) : m_window(window) { m_started.start(); }

    bool operator()(size_t done, size_t total)
    {
        if (!m_dialog) {
            if (m_started.elapsed() < kDelayMs)
                return true;
            m_dialog = std::make_unique<QProgressDialog>(
                QStringLiteral("Decoding..."), QStringLiteral("Cancel"), 0, kSteps, m_window);
            m_dialog->setWindowTitle(QStringLiteral("Tessolin"));
            m_dialog->setWindowModality(Qt::WindowModal);
            m_dialog->setMinimumDuration(0);
            m_dialog->setAutoReset(false);
            m_dialog->setAutoClose(false);
            m_dialog->show();
        } else if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kEventsEveryMs) {
            return !m_dialog->wasCanceled();
        }
        m_dialog->setValue(total ? int(double(done) / double(total) * kSteps) : 0);
        QCoreApplication::processEvents();
        m_sinceEvents.start();
        return !m_dialog->wasCanceled();
    }

private:
    static constexpr qint64 kDelayMs = 500;
    static constexpr qint64 kEventsEveryMs = 30;
    static constexpr int kSteps = 1000;

    QWidget* m_window;
    QElapsedTimer m_started;
    QElapsedTimer m_sinceEvents;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

void Form1::Command1_Click()
{
    const QString equation = m_Text4->text();
    const QString separator = m_Text2->text();
    const QString encoded = m_Text1->toPlainText();

    decoder::DecodeOptions options;
    options.decimalSeparator = decoder::userDecimalSeparator();
    auto progress = std::make_shared<DecodeProgress>(this);
    options.progress = [progress](size_t done, size_t total) { return (*progress)(done, total); };
    decoder::DecodeResult result = decoder::decode(
        view(encoded), view(separator), view(equation), m_services.engineFactory, options);
    progress.reset();
    options.progress = nullptr;

    switch (result.focus) {
    case decoder::FocusTarget::Text2: m_Text2->setFocus(); break;
    case decoder::FocusTarget::Text4: m_Text4->setFocus(); break;
    case decoder::FocusTarget::None: break;
    }
    if (result.message)
        showMessage(QString::fromStdU16String(*result.message));
    if (result.caption)
        m_lblOutput->setCaption(QString::fromStdU16String(*result.caption));
}
