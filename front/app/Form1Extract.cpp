// Text1's "Extract codes": the code arrays of a pasted script, one of them put in as decimal codes.
#include "backends/QtText.h"
#include "front/app/ArrayPicker.h"
#include "front/app/ExactTextEdit.h"
#include "front/app/Form1.h"

#include "core/decoder/CharacterConversion.h"
#include "core/decoder/Decoding.h"
#include "core/decoder/VisibleText.h"
#include "core/extract/CodeArrays.h"

#include <QLocale>

#include <algorithm>
#include <memory>

namespace {

using qttext::view;

QString qs(const std::u16string& text) { return QString::fromStdU16String(text); }

constexpr size_t kPreviewCodes = 64;

} // namespace

// The start of what the codes decode to with the equation in Text4; as plain codes when the
// equation cannot be used (it lacks the token, or there is no engine).
QString Form1::decodedStart(const std::vector<int64_t>& codes) const
{
    const std::vector<int64_t> first(
        codes.begin(), codes.begin() + std::ptrdiff_t(std::min(codes.size(), kPreviewCodes)));
    const decoder::DecodeRequest request =
        decoder::arrayRequest(m_Text4->text().toStdU16String(), m_decimalSeparator);
    decoder::DecodeOutcome decoded = decoder::Decoding::run(
        request, extract::joinCodes(first, request.separator), m_services.engineFactory);
    std::u16string text;
    if (decoded.end == decoder::DecodeEnd::Done) {
        text = std::move(decoded.text);
    } else {
        for (int64_t code : first)
            if (code >= 0 && code <= 255)
                text.push_back(*decoder::codeToCharacter(int32_t(code)));
    }
    const size_t whole = codes.size() > first.size() ? size_t(-1) : text.size();
    return qs(decoder::visibleText(text, whole));
}

void Form1::extractCodes()
{
    const QString script = m_Text1->toPlainText();
    const std::vector<extract::CodeArray> arrays = extract::findCodeArrays(view(script));
    if (arrays.empty()) {
        showMessage(QStringLiteral("No character-code array was found in the encoded text."));
        return;
    }
    size_t chosen = 0;
    if (arrays.size() > 1) {
        QStringList rows;
        for (const extract::CodeArray& array : arrays) {
            rows << QStringLiteral("Line %1, %2 %3: %4")
                        .arg(QLocale().toString(qulonglong(array.line)))
                        .arg(QLocale().toString(qulonglong(array.codes.size())))
                        .arg(array.codes.size() == 1 ? QStringLiteral("code")
                                                     : QStringLiteral("codes"))
                        .arg(decodedStart(array.codes));
        }
        ArrayPicker picker(rows, this);
        if (picker.exec() != QDialog::Accepted || picker.chosen() < 0)
            return;
        chosen = size_t(picker.chosen());
    }
    // As the user would edit it: a single undo brings the script back.
    m_Text1->replaceAllText(qs(extract::joinCodes(arrays[chosen].codes, u",")));
    m_Text2->setText(QStringLiteral(","));
}
