// Modal boxes in widget tests: capture the next message box and close it with OK, and fail the
// test on any modal dialog nobody expected.
#pragma once

#include "tests/front/app/TestApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <memory>

struct CapturedMessageBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QPointer<QWidget> parent;
};

namespace modal_boxes_detail {

// The timers of the captures that still wait for their box.
inline QList<QPointer<QTimer>>& pendingCaptures()
{
    static QList<QPointer<QTimer>> timers;
    return timers;
}

inline void cancelPendingCaptures()
{
    for (const QPointer<QTimer>& timer : pendingCaptures())
        delete timer.data();
    pendingCaptures().clear();
}

inline QDialog* openModalDialog()
{
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        return dialog;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget);
            dialog && dialog->isVisible() && dialog->isModal())
            return dialog;
    return nullptr;
}

} // namespace modal_boxes_detail

// Arranges for the next modal QMessageBox to be recorded and closed by clicking its OK button (or,
// without one, rejected). Call it before the action that shows the box; the record is filled in
// once the box has been shown.
inline std::shared_ptr<CapturedMessageBox> captureNextMessageBox()
{
    testApplication();
    auto captured = std::make_shared<CapturedMessageBox>();
    auto* timer = new QTimer;
    modal_boxes_detail::pendingCaptures().append(timer);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, captured] {
        auto* box = qobject_cast<QMessageBox*>(modal_boxes_detail::openModalDialog());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        modal_boxes_detail::pendingCaptures().removeAll(timer);
        captured->shown = true;
        captured->title = box->windowTitle();
        captured->text = box->text();
        captured->icon = box->icon();
        captured->buttons = box->standardButtons();
        captured->parent = box->parentWidget();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    });
    timer->start();
    return captured;
}

// Create it first in a test. While it lives, a modal dialog that no captureNextMessageBox() waits for fails the test and is
// rejected, so that the test goes on instead of hanging. Arranged captures left unused at its end
// fail the test too, and are dropped.
class UnexpectedModalBoxGuard {
public:
    UnexpectedModalBoxGuard()
    {
        testApplication();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (!modal_boxes_detail::pendingCaptures().isEmpty())
                return;
            if (QDialog* dialog = modal_boxes_detail::openModalDialog()) {
                QString text = dialog->windowTitle();
                if (auto* box = qobject_cast<QMessageBox*>(dialog))
                    text += QStringLiteral(": ") + box->text();
                ADD_FAILURE() << "unexpected modal dialog " << text.toStdString();
                dialog->reject();
            }
        });
        m_timer.start();
    }

    ~UnexpectedModalBoxGuard()
    {
        m_timer.stop();
        EXPECT_TRUE(modal_boxes_detail::pendingCaptures().isEmpty())
            << "an expected message box was never shown";
        modal_boxes_detail::cancelPendingCaptures();
    }

    UnexpectedModalBoxGuard(const UnexpectedModalBoxGuard&) = delete;
    UnexpectedModalBoxGuard& operator=(const UnexpectedModalBoxGuard&) = delete;

private:
    QTimer m_timer;
};
