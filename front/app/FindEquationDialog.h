// "Find equation": a small window that ranks the equations that decode Text1, found off the
// window's thread, and hands the one chosen back to the window.
#pragma once

#include "base/engine/ScriptEngine.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;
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
    bool searching() const { return m_thread != nullptr; }

    // Stops a running search; the list stays empty.
    void cancel();

signals:
    // The equation and the separator it decodes with.
    void equationChosen(const QString& equation, const QString& separator);

private:
    struct Shared;

    void finished();
    void choose();

    std::shared_ptr<Shared> m_shared;
    QThread* m_thread = nullptr;
    QLabel* m_status;
    QTreeWidget* m_list;
    QProgressBar* m_progress;
    QTimer* m_progressTimer;
    QPushButton* m_use;
    QPushButton* m_cancel;
};
