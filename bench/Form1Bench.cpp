// Pasting a long encoded line into Text1: it must stay usable at several megabytes.
#include "front/app/Form1.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>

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

} // namespace

BENCHMARK(BM_Text1PasteOneLine)->Arg(16)->Arg(1 << 10)->Arg(5 << 10)->Unit(benchmark::kMillisecond);
