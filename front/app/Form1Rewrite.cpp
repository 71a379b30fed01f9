// Text1's "Decode in place": the script in Text1 replaced by its rewrite, as one undo step.
#include "front/app/ExactTextEdit.h"
#include "front/app/Form1.h"

#include "core/rewrite/Rewrite.h"

#include <string>

void Form1::decodeInPlace()
{
    // Handed over as UTF-16 with its mark, so every code unit comes back as it was.
    const QString script = m_Text1->toPlainText();
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + 2 * size_t(script.size()));
    for (const QChar c : script) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    const rewrite::Rewritten rewritten =
        rewrite::rewriteScript(bytes, rewrite::Host::Unknown, false);
    if (rewritten.count == 0) {
        showMessage(QStringLiteral(
            "No character-code expression to decode was found in the encoded text."));
        return;
    }
    QString text;
    text.reserve(qsizetype(rewritten.text.size() / 2));
    for (size_t i = 2; i + 1 < rewritten.text.size(); i += 2)
        text += QChar(char16_t(static_cast<unsigned char>(rewritten.text[i]) |
            (static_cast<unsigned char>(rewritten.text[i + 1]) << 8)));
    m_Text1->replaceAllText(text); // as the user would edit it: a single undo brings it back
}
