// The one window: its controls as created, their wiring, the More-info link and the resize layout.
#pragma once

#include "core/decoder/Decoding.h"
#include "core/dialogs/Error.h"
#include "core/output/LogData.h"
#include "front/app/Form1Services.h"
#include "front/app/Layout.h"
#include "front/app/RecentEquations.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

#include <memory>
#include <thread>

class BackgroundRun;
class QAction;
class FindEquationDialog;
class QLabel;
class ExactTextEdit;
class QPushButton;
class LinkLabel;
class PreviewLabel;
class SkippedElementsWindow;

// The address of the tool's information page, opened by Label5.
inline constexpr char InfoPageAddress[] = "http://tessolin.example/info.html";

// What the window says when a file dialog raised an error; `dialog` names it ("save-file").
QString fileDialogFailureMessage(
    const dialogs::Error& error, const QString& dialog, const QString& outcome);

class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(Form1Services services, QWidget* parent = nullptr);
    ~Form1() override;

    ExactTextEdit* Text1() const { return m_Text1; }
    ExactTextEdit* Text2() const { return m_Text2; }
    ExactTextEdit* Text4() const { return m_Text4; }
    QPushButton* Command1() const { return m_Command1; }
    QPushButton* Command2() const { return m_Command2; }
    PreviewLabel* lblOutput() const { return m_lblOutput; }
    QLabel* Label1() const { return m_Label1; }
    QLabel* Label2() const { return m_Label2; }
    QLabel* Label3() const { return m_Label3; }
    QLabel* Label4() const { return m_Label4; }
    LinkLabel* Label5() const { return m_Label5; }
    const Form1Services& services() const { return m_services; }

    // The modal "Tessolin" box with the OK button only.
    void showMessage(const QString& text, QMessageBox::Icon icon = QMessageBox::Information);

    // Decode (Form1Decode.cpp). It returns once the decode has ended; meanwhile the window paints
    // but takes no input.
    void Command1_Click();
    bool isDecoding() const;
    void cancelDecode();
    // Save Output and its two form procedures (Form1SaveOutput.cpp).
    void Command2_Click();
    dialogs::Result<QString> MyDialogSaveCode();
    std::optional<output::SaveFailure> LogData(
        const QString& TextFileName, const QString& TextToWrite);

    void Label5_Click();

    // The preview's context menu, also reached by Ctrl+Shift+C (Form1Output.cpp).
    void copyOutput();
    void copyOutputAsHex();
    // The small window listing what the last Decode skipped; null until first opened.
    void showSkippedElements();
    SkippedElementsWindow* skippedElementsWindow() const;

    // Text1's context menu: find the code arrays in its text and put one in (Form1Extract.cpp).
    void extractCodes();
    // Text1's context menu: the script rewritten with its code expressions as literals
    // (Form1Rewrite.cpp).
    void decodeInPlace();

    // Text1's "Open file…" and a file dropped on Text1 (Form1OpenFile.cpp): the file is read on a
    // thread of its own; Text1 gets its text (fileLoaded) or a message says why not.
    void openFile();
    void loadFile(const QString& path);
    bool isLoadingFile() const;
    QAction* openFileAction() const { return m_openFile; }

    // Text4's "Recent equations": what Decode and Find equation used in this run.
    const RecentEquations& recentEquations() const { return m_recentEquations; }

    // Find equation (Form1FindEquation.cpp): the ranked list in a window of its own, or the
    // separator message (then null).
    FindEquationDialog* findEquation();
    QAction* findEquationAction() const { return m_findEquation; }

    // The window's outer size in twips: the client area plus the nominal frame.
    double outerWidthTwips() const;
    double outerHeightTwips() const;
    void setOuterWidthTwips(double twips);
    void setOuterHeightTwips(double twips);
    layout::WindowState layoutState() const;

    // A control's geometry as the layout last set it, fractions of a twip included.
    layout::Rect geometryTwips(layout::Control control) const;

signals:
    void fileLoaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpOutputMenu();
    void updateOutputMenu();
    void setSkipped(
        decoder::StreamSummary summary, bool decoded, const std::u16string& commonReason = {});
    void applyDecoded(decoder::DecodeOutcome outcome, const QString& equation);
    void setUpText1Menu();
    void setUpText4Menu();
    void setUpOpenFile();
    void finishLoadWorker();
    static std::u16string skipToolTip(
        const decoder::StreamSummary& summary, const std::u16string& commonReason);
    QString decodedStart(const std::vector<int64_t>& codes) const;
    void Form_Resize();
    void setUpFindEquation();
    void apply(const std::vector<layout::Assignment>& assignments);
    void place(layout::Control control);
    QWidget* widget(layout::Control control) const;
    int toPixelsX(double twips) const;
    int toPixelsY(double twips) const;
    int toPixelsCeilX(double twips) const;
    int toPixelsCeilY(double twips) const;

    Form1Services m_services;
    QPushButton* m_Command2;
    ExactTextEdit* m_Text4;
    ExactTextEdit* m_Text2;
    ExactTextEdit* m_Text1;
    QPushButton* m_Command1;
    LinkLabel* m_Label5;
    PreviewLabel* m_lblOutput;
    QLabel* m_Label4;
    QLabel* m_Label3;
    QLabel* m_Label2;
    QLabel* m_Label1;
    QAction* m_copyOutput = nullptr;
    QAction* m_copyOutputAsHex = nullptr;
    QAction* m_showSkipped = nullptr;
    decoder::StreamSummary m_skipped; // what the Decode behind the preview's caption skipped
    QPointer<SkippedElementsWindow> m_skippedWindow;
    std::array<layout::Rect, layout::ControlCount> m_geometry;
    QList<QSize> m_correctedFrom; // sizes below the minimum that a pass has corrected
    BackgroundRun* m_decodeRunner;
    QAction* m_findEquation = nullptr;
    char16_t m_decimalSeparator; // the user's, looked up once
    QAction* m_openFile = nullptr;
    bool m_openDialogShown = false;
    bool m_loadingFile = false;
    quint64 m_loadGeneration = 0;
    std::thread m_loadWorker;
    RecentEquations m_recentEquations;
};
