// Starts the tool: the one window with the real back ends, until the user closes it.
#include "front/app/Form1.h"

#include "backends/QtSaveFilePlatform.h"
#include "backends/QtUrlOpener.h"
#include "base/engine/ScriptEngine.h"
#include "core/decoder/DecimalSeparator.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Lets a desktop find the icon of the installed desktop entry for the task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.tessolin.Tessolin"));
    // The engine reads numbers in text with the same decimal separator as Decode does.
    script::EngineSettings settings;
    settings.decimalSeparator = decoder::userDecimalSeparator();
    Form1 window(Form1Services{std::make_shared<platform::QtUrlOpener>(),
        script::defaultEngineFactory(settings), std::make_shared<platform::QtSaveFilePlatform>(),
        settings.decimalSeparator});
    window.show();
    window.activateWindow();
    return app.exec();
}
