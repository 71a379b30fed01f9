// The preview's context menu: the output text to the clipboard, whole or as hex, and the list of
// the elements the last Decode skipped.
#include "front/app/Form1.h"

#include "backends/QtText.h"
#include "front/app/PreviewLabel.h"

#include "core/decoder/SkipReason.h"
#include "core/output/HexPairs.h"
#include "front/app/SkippedElementsWindow.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>

using qttext::view;

// The menu lives on the preview and on no control of its own; the shortcut works from every
// control of the window, because the action belongs to the window's preview.
void Form1::setUpOutputMenu()
{
    m_lblOutput->setContextMenuPolicy(Qt::ActionsContextMenu);

    m_copyOutput = new QAction(QStringLiteral("Copy"), m_lblOutput);
    m_copyOutput->setObjectName(QStringLiteral("copyOutput"));
    m_copyOutput->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    m_copyOutput->setShortcutContext(Qt::WindowShortcut);
    connect(m_copyOutput, &QAction::triggered, this, &Form1::copyOutput);

    m_copyOutputAsHex = new QAction(QStringLiteral("Copy as hex"), m_lblOutput);
    m_copyOutputAsHex->setObjectName(QStringLiteral("copyOutputAsHex"));
    connect(m_copyOutputAsHex, &QAction::triggered, this, &Form1::copyOutputAsHex);

    // The ellipsis says that a window opens.
    m_showSkipped = new QAction(QStringLiteral("Skipped elements\u2026"), m_lblOutput);
    m_showSkipped->setObjectName(QStringLiteral("showSkipped"));
    connect(m_showSkipped, &QAction::triggered, this, &Form1::showSkippedElements);

    m_lblOutput->addAction(m_copyOutput);
    m_lblOutput->addAction(m_copyOutputAsHex);
    auto* separator = new QAction(m_lblOutput);
    separator->setSeparator(true);
    m_lblOutput->addAction(separator);
    m_lblOutput->addAction(m_showSkipped);
    connect(m_lblOutput, &PreviewLabel::captionChanged, this, &Form1::updateOutputMenu);
    updateOutputMenu();
}

void Form1::updateOutputMenu()
{
    const bool hasOutput = !m_lblOutput->caption().isEmpty();
    m_copyOutput->setEnabled(hasOutput);
    m_copyOutputAsHex->setEnabled(hasOutput);
    m_showSkipped->setEnabled(m_skipped.skipped > 0);
}

// Called with each Decode that set the caption; empty elements are counted, not listed. After
// the equation message nothing was decoded and the tooltip says nothing.
void Form1::setSkipped(
    decoder::StreamSummary summary, bool decoded, const std::u16string& commonReason)
{
    m_skipped = std::move(summary);
    QString tip;
    if (decoded && !m_skipped.separatorFound)
        tip = QStringLiteral("The separator was not found in the encoded text.");
    else if (decoded)
        tip = QString::fromStdU16String(skipToolTip(m_skipped, commonReason));
    m_lblOutput->setToolTip(tip);
    if (m_skippedWindow)
        m_skippedWindow->setSummary(m_skipped);
    updateOutputMenu();
}

// "3 of 3 elements skipped, most for error 1002: Syntax error"
std::u16string Form1::skipToolTip(
    const decoder::StreamSummary& summary, const std::u16string& commonReason)
{
    std::u16string tip = decoder::skipSummary(summary, localeCounts());
    if (!tip.empty() && !commonReason.empty())
        tip += u", most for " + commonReason;
    return tip;
}

SkippedElementsWindow* Form1::skippedElementsWindow() const { return m_skippedWindow; }

void Form1::showSkippedElements()
{
    if (!m_skippedWindow) {
        m_skippedWindow = new SkippedElementsWindow(this);
        m_skippedWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_skippedWindow->setSummary(m_skipped);
    m_skippedWindow->show();
    m_skippedWindow->raise();
    m_skippedWindow->activateWindow();
}

// The caption whole, the part the preview cuts off and every control character included.
void Form1::copyOutput() { QGuiApplication::clipboard()->setText(m_lblOutput->caption()); }

void Form1::copyOutputAsHex()
{
    const std::u16string hex = output::hexPairs(view(m_lblOutput->caption()));
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(hex));
}
