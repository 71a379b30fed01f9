// Text1's "Decode in place": the script in Text1 replaced by its rewrite, as one undo step. The
// rewrite runs in the background as Decode does, so a large script keeps the window painting and
// can be cancelled, which leaves Text1 as it was.
#include "front/app/BackgroundRun.h"
#include "front/app/ExactTextEdit.h"
#include "front/app/Form1.h"

#include "core/rewrite/Rewrite.h"

#include <atomic>
#include <memory>
#include <string>

namespace {

struct RewriteJob {
    QString script; // shares its storage with Text1: a snapshot costs nothing
    std::atomic<double> part{0.0};
    size_t count = 0;
    QString text;
};

// Handed over as UTF-16 with its mark, so every code unit comes back as it was.
void rewriteJob(RewriteJob& job, const decoder::CancelToken& cancel)
{
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + 2 * size_t(job.script.size()));
    for (const QChar c : job.script) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    const rewrite::Rewritten rewritten = rewrite::rewriteScript(
        bytes, rewrite::Host::Unknown, false, rewrite::Watch{cancel.flag(), &job.part});
    bytes = std::string();
    if (rewritten.cancelled || rewritten.count == 0)
        return;
    job.text.reserve(qsizetype(rewritten.text.size() / 2));
    for (size_t i = 2; i + 1 < rewritten.text.size(); i += 2) {
        if ((i & 0xFFFF) == 0 && cancel.cancelled())
            return;
        job.text += QChar(char16_t(static_cast<unsigned char>(rewritten.text[i]) |
            (static_cast<unsigned char>(rewritten.text[i + 1]) << 8)));
    }
    job.count = rewritten.count;
}

} // namespace

void Form1::decodeInPlace()
{
    if (isDecoding())
        return;
    auto job = std::make_shared<RewriteJob>();
    job->script = m_Text1->text();
    const auto work = [job](const decoder::CancelToken& cancel) { rewriteJob(*job, cancel); };
    const auto progress = [job] { return job->part.load(std::memory_order_relaxed); };
    if (!m_decodeRunner->runAndWait(this, QStringLiteral("Decoding in place..."), work, progress))
        return;
    if (job->count == 0) {
        showMessage(QStringLiteral(
            "No character-code expression to decode was found in the encoded text."));
        return;
    }
    m_Text1->replaceAllText(job->text); // as the user would edit it: a single undo brings it back
}
