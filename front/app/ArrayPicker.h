// The small window in which the user picks one of several code arrays found in Text1.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

class ArrayPicker : public QDialog {
    Q_OBJECT

public:
    // One row per array, in text order; the first is picked to begin with.
    explicit ArrayPicker(const QStringList& rows, QWidget* parent = nullptr);

    // The row picked, once the dialog was accepted.
    int chosen() const;
    QListWidget* list() const { return m_list; }

private:
    QListWidget* m_list;
};
