// Setting and painting the preview's caption: a huge caption should cost what a small one does.
#include "front/app/PreviewLabel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench-preview";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

QString caption(qsizetype bytes, bool spaces)
{
    const QString unit = spaces ? QStringLiteral("72,101 108,108 111,33 ")
                                : QStringLiteral("72,101,108,108,111,33,");
    return unit.repeated(bytes / unit.size());
}

// The argument is the caption's length in Ki characters; the preview is as large as in the
// window at its first size.
void setAndPaint(benchmark::State& state, bool spaces)
{
    application();
    const QString text = caption(state.range(0) << 10, spaces);
    PreviewLabel preview;
    preview.resize(545, 113);
    QImage image(preview.size(), QImage::Format_ARGB32_Premultiplied);

    preview.setCaption(text);
    preview.render(&image);
    if (preview.visibleLines().size() < 5 || preview.caption().size() != text.size()) {
        state.SkipWithError("the preview does not show the caption");
        return;
    }
    for (auto _ : state) {
        preview.setCaption(QString());
        preview.setCaption(text);
        preview.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(spaces ? "with spaces" : "without spaces");
}

void BM_PreviewWithSpaces(benchmark::State& state) { setAndPaint(state, true); }
void BM_PreviewWithoutSpaces(benchmark::State& state) { setAndPaint(state, false); }

} // namespace

BENCHMARK(BM_PreviewWithSpaces)
    ->Arg(16)
    ->Arg(1 << 10)
    ->Arg(5 << 10)
    ->Arg(10 << 10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewWithoutSpaces)
    ->Arg(16)
    ->Arg(1 << 10)
    ->Arg(5 << 10)
    ->Arg(10 << 10)
    ->Unit(benchmark::kMillisecond);
