// The context menus of Text1 and Text4 beyond the standard edit entries.
#include "front/app/ExactTextEdit.h"
#include "front/app/Form1.h"
#include "front/app/PreviewLabel.h"
#include "front/app/TextWrap.h"

#include <QAction>
#include <QMenu>

// Every command of the window has a place here, so that the keyboard (the menu key) reaches
// them all: the preview's menu, whose label takes no focus, as a submenu.
void Form1::setUpText1Menu()
{
    connect(m_Text1, &ExactTextEdit::aboutToShowContextMenu, this, [this](QMenu* menu) {
        menu->addSeparator();
        menu->addAction(m_openFile);
        QAction* extract = menu->addAction(QStringLiteral("Extract codes"));
        extract->setObjectName(QStringLiteral("extractCodes"));
        connect(extract, &QAction::triggered, this, &Form1::extractCodes);
        QAction* inPlace = menu->addAction(QStringLiteral("Decode in place"));
        inPlace->setObjectName(QStringLiteral("decodeInPlace"));
        connect(inPlace, &QAction::triggered, this, &Form1::decodeInPlace);
        menu->addAction(m_findEquation);
        menu->addSeparator();
        QMenu* output = menu->addMenu(QStringLiteral("Output preview"));
        output->setObjectName(QStringLiteral("outputMenu"));
        output->addActions(m_lblOutput->actions());
    });
}

void Form1::setUpText4Menu()
{
    connect(m_Text4, &ExactTextEdit::aboutToShowContextMenu, this, [this](QMenu* menu) {
        menu->addSeparator();
        menu->addAction(m_findEquation);
        QMenu* recent = menu->addMenu(QStringLiteral("Recent equations"));
        recent->setObjectName(QStringLiteral("recentEquations"));
        recent->setEnabled(!m_recentEquations.items().isEmpty());
        for (const QString& equation : m_recentEquations.items()) {
            // Shown on one line, as the box shows it; an ampersand is no mnemonic.
            QString label = equation;
            label.replace(u'&', QStringLiteral("&&"));
            for (const QChar mark :
                {QChar(u'\r'), QChar(u'\n'), QChar(u'\u2028'), QChar(u'\u2029')})
                label.replace(mark, QChar(TextWrap::BreakMark));
            connect(recent->addAction(label), &QAction::triggered, this, [this, equation] {
                m_Text4->replaceAllText(equation);
                m_Text4->setFocus();
            });
        }
    });
}
