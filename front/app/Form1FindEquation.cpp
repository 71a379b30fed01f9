// "Find equation…" from the context menus of Text1 and Text4, or Ctrl+Shift+K: opens the
// ranked list for the codes in Text1 split at Text2 (proposed too when Text2 is empty); the row
// chosen fills Text2 and Text4.
#include "front/app/Form1.h"

#include "front/app/ExactTextEdit.h"
#include "front/app/FindEquationDialog.h"

#include <QAction>
#include <QMenu>

void Form1::setUpFindEquation()
{
    m_findEquation = new QAction(QStringLiteral("Find equation\u2026"), this);
    m_findEquation->setObjectName(QStringLiteral("findEquation"));
    m_findEquation->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    m_findEquation->setShortcutContext(Qt::WindowShortcut);
    addAction(m_findEquation);
    connect(m_findEquation, &QAction::triggered, this, &Form1::findEquation);
}

FindEquationDialog* Form1::findEquation()
{
    auto* dialog = new FindEquationDialog(m_Text1->toPlainText(), m_Text2->text(),
        m_services.engineFactory, m_decimalSeparator, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &FindEquationDialog::equationChosen, this,
        [this](const QString& equation, const QString& separator) {
            m_Text2->setText(separator);
            m_Text4->setText(equation);
            m_recentEquations.use(equation);
            m_Text4->setFocus();
        });
    dialog->show();
    return dialog;
}
