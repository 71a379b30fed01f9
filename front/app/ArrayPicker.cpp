// The small window in which the user picks one of several code arrays found in Text1.
#include "front/app/ArrayPicker.h"

#include "front/app/SmallWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

ArrayPicker::ArrayPicker(const QStringList& rows, QWidget* parent) : QDialog(parent)
{
    giveSmallWindowLook(this, parent);
    setObjectName(QStringLiteral("ArrayPicker"));
    setWindowTitle(QStringLiteral("Extract codes"));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("%1 code arrays were found. Pick the one to decode:")
                                   .arg(QLocale().toString(rows.size())),
        this);
    layout->addWidget(caption);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("arrays"));
    m_list->addItems(rows);
    m_list->setCurrentRow(0);
    m_list->setMinimumWidth(m_list->fontMetrics().averageCharWidth() * 70);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int ArrayPicker::chosen() const { return m_list->currentRow(); }
