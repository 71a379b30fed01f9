// Pasting a long encoded line into Text1, and decoding it with an equation: both must stay quick
// at several megabytes.
#include "front/app/Form1.h"
#include "front/app/PreviewLabel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench-form1";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The argument is the pasted text's length in Ki characters, one line without spaces.
void BM_Text1PasteOneLine(benchmark::State& state)
{
    application();
    const QString unit = QStringLiteral("72,101,108,108,111,33,");
    const QString text = unit.repeated((state.range(0) << 10) / unit.size());
    Form1 form{Form1Services{}};
    form.show();
    QPlainTextEdit* box = form.Text1();
    QImage image(form.size(), QImage::Format_ARGB32_Premultiplied);

    box->insertPlainText(text);
    if (box->toPlainText().size() != text.size()) {
        state.SkipWithError("Text1 does not hold the pasted text");
        return;
    }
    for (auto _ : state) {
        box->clear();
        box->insertPlainText(text);
        form.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Decode clicked with an equation over the argument's count of codes; 0: %CHARCODE%-1, which
// repeats, 1: %CHARCODE%-1+Int(Rnd), evaluated every time.
void BM_Command1WithEquation(benchmark::State& state)
{
    application();
    const QString message = QStringLiteral("Hello, World! The quick brown fox. ");
    const int codes = 1 << 20;
    QString text;
    QString want;
    for (int i = 0; i < codes; ++i) {
        const QChar c = message[i % message.size()];
        if (i)
            text += u',';
        text += QString::number(c.unicode() + 1);
        want += c;
    }
    Form1 form{Form1Services{nullptr, script::defaultEngineFactory(), nullptr}};
    form.Text1()->setPlainText(text);
    form.Text2()->setText(QStringLiteral(","));
    form.Text4()->setText(state.range(0) == 0 ? QStringLiteral("%CHARCODE%-1")
                                              : QStringLiteral("%CHARCODE%-1+Int(Rnd)"));
    form.Command1()->click();
    if (form.lblOutput()->caption() != want) {
        state.SkipWithError("the decoded text is not the message");
        return;
    }
    for (auto _ : state) {
        form.Command1()->click();
        benchmark::DoNotOptimize(form.lblOutput()->caption().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * codes);
}

} // namespace

BENCHMARK(BM_Command1WithEquation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text1PasteOneLine)->Arg(16)->Arg(1 << 10)->Arg(5 << 10)->Unit(benchmark::kMillisecond);
