// Text1 at payload size: paste to drawn, a 100 MB file opened to drawn, a keystroke to repainted at the end, middle and start of a
// long one-line list, the CPU an idle blinking caret takes, and the memory a paste adds; and
// Decode clicked with an equation over a million codes. The window runs on the offscreen platform
// unless QT_QPA_PLATFORM names another (xcb on an X server).
#include "front/app/Form1.h"
#include "front/app/PreviewLabel.h"

#include "front/app/ExactTextEdit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench-form1";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// One line without spaces, of about `kib` Ki characters.
QString list(int64_t kib)
{
    const QString unit = QStringLiteral("72,101,108,108,111,33,");
    return unit.repeated(int((kib << 10) / unit.size()));
}

// Lets the window paint what is pending, as the event loop does after an input event.
void drawPending()
{
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

struct Window {
    Window()
    {
        form.show();
        form.activateWindow();
        form.Text1()->setFocus();
        drawPending();
    }
    QApplication& app = application();
    Form1 form{Form1Services{}};
};

bool holds(benchmark::State& state, const Window& w, const QString& text)
{
    if (w.form.Text1()->toPlainText().size() == text.size())
        return true;
    state.SkipWithError("Text1 does not hold the pasted text");
    return false;
}

// The argument is the pasted text's length in Ki characters.
void BM_Text1PasteToDrawn(benchmark::State& state)
{
    Window w;
    const QString text = list(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        w.form.Text1()->clear();
        drawPending();
        state.ResumeTiming();
        w.form.Text1()->insertPlainText(text);
        drawPending();
    }
    holds(state, w, text);
}

// Arguments: the text's length in Ki characters, and where the caret is in per cent of it.
void BM_Text1KeystrokeToRepainted(benchmark::State& state)
{
    Window w;
    const QString text = list(state.range(0));
    ExactTextEdit* box = w.form.Text1();
    box->insertPlainText(text);
    if (!holds(state, w, text))
        return;
    box->setCursorPosition(qsizetype(text.size() * state.range(1) / 100));
    drawPending();
    bool typeDigit = true;
    for (auto _ : state) {
        // A digit typed, then taken back with Backspace: the text stays the same size.
        QKeyEvent press(QEvent::KeyPress, typeDigit ? Qt::Key_7 : Qt::Key_Backspace, Qt::NoModifier,
            typeDigit ? QStringLiteral("7") : QString());
        QApplication::sendEvent(box, &press);
        drawPending();
        typeDigit = !typeDigit;
    }
}

double cpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

// CPU per wall-clock time while the window sits idle with the caret blinking in a long text.
void BM_Text1IdleWithCaret(benchmark::State& state)
{
    Window w;
    const QString text = list(state.range(0));
    w.form.Text1()->insertPlainText(text);
    if (!holds(state, w, text))
        return;
    drawPending();
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double before = cpuSeconds();
        QEventLoop idle;
        QTimer::singleShot(2000, &idle, &QEventLoop::quit);
        idle.exec();
        cpu += cpuSeconds() - before;
        wall += clock.elapsed() / 1000.0;
    }
    state.counters["cpu_percent"] = 100 * cpu / wall;
}

long residentKib()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The peak memory that a paste and its drawing add to the empty window; run it on its own
// (--benchmark_filter), since the peak of the process is all the system keeps.
void BM_Text1PastePeakMemory(benchmark::State& state)
{
    Window w;
    const QString text = list(state.range(0));
    long growth = 0;
    for (auto _ : state) {
        const long before = residentKib();
        w.form.Text1()->insertPlainText(text);
        drawPending();
        growth = peakKib() - before;
    }
    holds(state, w, text);
    state.counters["peak_growth_MiB"] = double(growth) / 1024;
}

// Open file to drawn: the first argument is the file's size in MiB, the second its encoding (0
// UTF-8, 1 UTF-16 LE with its mark, 2 UTF-8 but for its last byte, so read twice and taken as
// Windows-1252). longest_stall_ms is the longest the window's event loop
// went unanswered during the load, measured by a 5 ms timer.
void BM_Text1OpenFileToDrawn(benchmark::State& state)
{
    Window w;
    const std::string unit = "72,101,108,108,111,33,\r\n";
    const size_t size = size_t(state.range(0)) << 20;
    std::string bytes;
    if (state.range(1) == 1) {
        bytes = "\xFF\xFE";
        while (bytes.size() < size)
            for (const char c : unit)
                bytes += {c, '\0'};
    } else {
        while (bytes.size() < size)
            bytes += unit;
        if (state.range(1) == 2)
            bytes.back() = '\xFF';
    }
    char path[] = "/tmp/bench-form1-open-XXXXXX";
    const int fd = mkstemp(path);
    std::ofstream(path, std::ios::binary) << bytes;
    const qsizetype want =
        state.range(1) == 1 ? qsizetype(bytes.size() - 2) / 2 : qsizetype(bytes.size());
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.form.Text1()->setPlainText(QString());
        drawPending();
        QEventLoop loop;
        QObject::connect(&w.form, &Form1::fileLoaded, &loop, &QEventLoop::quit);
        QElapsedTimer sinceTick;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            stall = std::max(stall, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        state.ResumeTiming();
        sinceTick.start();
        ticks.start(5);
        w.form.loadFile(QString::fromLocal8Bit(path));
        loop.exec();
        drawPending();
        ticks.stop();
    }
    if (w.form.Text1()->toPlainText().size() != want)
        state.SkipWithError("Text1 does not hold the file's text");
    state.counters["longest_stall_ms"] = stall;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    ::close(fd);
    ::unlink(path);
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
BENCHMARK(BM_Text1OpenFileToDrawn)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({100, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text1PasteToDrawn)->Arg(16)->Arg(10 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text1KeystrokeToRepainted)
    ->Args({16, 100})
    ->Args({10 << 10, 100})
    ->Args({10 << 10, 50})
    ->Args({10 << 10, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text1IdleWithCaret)->Arg(10 << 10)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text1PastePeakMemory)->Arg(10 << 10)->Iterations(1)->Unit(benchmark::kMillisecond);
