// "Find equation": a small window that ranks the equations that decode Text1, found in the
// background, and hands the one chosen back to the window.
#pragma once

#include "base/engine/ScriptEngine.h"

#include <QDialog>
#include <QString>

#include <memory>

class BackgroundRun;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class FindEquationDialog : public QDialog {
    Q_OBJECT

public:
    // Starts the search at once; with `separator` empty the separator is proposed too.
    FindEquationDialog(const QString& encoded, const QString& separator,
        script::EngineFactory engines, char16_t decimalSeparator, QWidget* parent = nullptr);
    ~FindEquationDialog() override;

    QTreeWidget* list() const { return m_list; }
    QPushButton* useButton() const { return m_use; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* status() const { return m_status; }
    bool searching() const;

    // Stops a running search; the list stays empty.
    void cancel();

signals:
    // The equation and the separator it decodes with.
    void equationChosen(const QString& equation, const QString& separator);

private:
    struct Shared;

    void finished(bool cancelled);
    void choose();

    std::shared_ptr<Shared> m_shared;
    BackgroundRun* m_search;
    QLabel* m_status;
    QTreeWidget* m_list;
    QProgressBar* m_progress;
    QPushButton* m_use;
    QPushButton* m_cancel;
};
