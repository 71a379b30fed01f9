// Decode, run by Command1: a snapshot of the boxes decoded in the background while the window keeps
// painting but takes no command; then focus, message and caption in that order.
#include "front/app/Form1.h"

#include "backends/QtText.h"

#include "core/decoder/Decoding.h"
#include "front/app/BackgroundRun.h"
#include "front/app/ExactTextEdit.h"
#include "front/app/PreviewLabel.h"

#include <QCloseEvent>

#include <atomic>
#include <memory>
#include <string_view>

namespace {

using qttext::view;

// The skipped elements the window's list can show; more are counted, not kept.
constexpr size_t ListedSkipped = 100000;

// What the worker and the window share for one decode: the snapshot it reads, the decoding whose
// counter the window polls (kept until both are done with it), the outcome.
struct DecodeJob {
    QString encoded; // shares its storage with Text1: a snapshot costs nothing
    decoder::DecodeRequest request;
    script::EngineFactory engines;
    std::unique_ptr<decoder::Decoding> decoding;
    std::atomic<const decoder::Decoding*> polled{nullptr};
    decoder::DecodeOutcome outcome;
};

} // namespace

bool Form1::isDecoding() const { return m_decodeRunner->running(); }

void Form1::cancelDecode() { m_decodeRunner->cancel(); }

void Form1::closeEvent(QCloseEvent* event)
{
    cancelDecode();
    QWidget::closeEvent(event);
}

void Form1::Command1_Click()
{
    if (isDecoding())
        return;
    auto job = std::make_shared<DecodeJob>();
    const QString equation = m_Text4->text();
    job->request.equation = equation.toStdU16String();
    job->request.separator = m_Text2->text().toStdU16String();
    job->request.decimalSeparator = m_decimalSeparator;
    job->request.keepSkipped = ListedSkipped;
    job->encoded = m_Text1->text();
    job->engines = m_services.engineFactory;
    const auto work = [job](const decoder::CancelToken& cancel) {
        job->decoding =
            std::make_unique<decoder::Decoding>(std::move(job->request), job->engines, &cancel);
        job->polled.store(job->decoding.get(), std::memory_order_release);
        job->outcome = job->decoding->finish(view(job->encoded));
    };
    const auto progress = [job] {
        const decoder::Decoding* decoding = job->polled.load(std::memory_order_acquire);
        const auto total = double(job->encoded.size());
        return decoding && total > 0 ? double(decoding->consumed()) / total : 0.0;
    };
    // Elements that each spend the whole work budget make a slow decode; the box says why.
    const auto note = [job] {
        const decoder::Decoding* decoding = job->polled.load(std::memory_order_acquire);
        const decoder::SlowElements slow =
            decoding ? decoding->slowElements() : decoder::SlowElements{};
        if (slow.count < decoder::StreamDecoder::kSlowNotice)
            return QString();
        return QStringLiteral("Elements are running out of the work budget, about %1 ms each.")
            .arg(slow.each.count());
    };
    if (m_decodeRunner->runAndWait(this, QStringLiteral("Decoding..."), work, progress, note))
        applyDecoded(std::move(job->outcome), equation);
}

// Focus, then the message, then the caption.
void Form1::applyDecoded(decoder::DecodeOutcome outcome, const QString& equation)
{
    switch (outcome.end) {
    case decoder::DecodeEnd::Cancelled: return;
    case decoder::DecodeEnd::EmptySeparator:
        m_Text2->setFocus();
        showMessage(QString::fromStdU16String(decoder::missingSeparatorMessage()));
        return;
    case decoder::DecodeEnd::NoEngine:
        showMessage(QString::fromStdU16String(
            decoder::engineUnavailableMessage(outcome.engineError.value_or(script::Error{}))));
        return;
    case decoder::DecodeEnd::NoToken:
        m_Text4->setFocus();
        showMessage(QString::fromStdU16String(decoder::missingTokenMessage()));
        m_lblOutput->setCaption(QString());
        setSkipped({}, false);
        return;
    case decoder::DecodeEnd::SeparatorNotFound:
    case decoder::DecodeEnd::Done: break;
    }
    m_recentEquations.use(equation);
    m_lblOutput->setCaption(QString::fromStdU16String(outcome.text));
    setSkipped(std::move(outcome.summary), true, std::move(outcome.commonReason));
}
