/*
 * Lets a captionless window be dragged by its bare surface with the left button. A press on no
 * child control records where it fell, each later move shifts the window by the pointer's offset
 * from that point, and a left release ends the drag. On Wayland the press hands the move to the
 * compositor instead. setName moves the filter from the old window to the new one.
 */
#include "chrome/cls_no_caption_form.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

namespace {
// Wayland lets no client place its own windows: the compositor moves them instead.
bool systemMovesWindows() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

clsNoCaptionForm::clsNoCaptionForm(QObject *parent) : QObject(parent) {}

void clsNoCaptionForm::setName(QWidget *vNewValue) {
    if (frmForm)
        frmForm->removeEventFilter(this);
    frmForm = vNewValue;
    // A drag begun on the previous window must not carry over to the new one.
    dragging_ = false;
    if (frmForm)
        frmForm->installEventFilter(this);
}

bool clsNoCaptionForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched != frmForm)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPoint at = mouse->position().toPoint();
        // Presses that a control passed on (its own clicks) do not drag.
        if (frmForm->childAt(at) != nullptr) {
            dragging_ = false;
            return false;
        }
        // If the compositor accepts the move, the press is consumed with no drag of our own; if it
        // refuses, the manual drag below is used.
        if (systemMovesWindows() && frmForm->windowHandle() &&
            frmForm->windowHandle()->startSystemMove()) {
            dragging_ = false;
            return true;
        }
        down_ = at;
        dragging_ = true;
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Any other button held along with the left one stops the move.
        if (!dragging_ || mouse->buttons() != Qt::LeftButton || !frmForm->isVisible())
            return false;
        if (frmForm->isMinimized() || frmForm->isMaximized() || frmForm->isFullScreen())
            return false;
        // down_ is in window coordinates and the window follows the pointer, so each move steps by
        // the distance since the last one: a press at (10,5) then a move to (14,5) shifts the
        // window 4 right, and the pointer is at (10,5) again.
        const QPoint delta = mouse->position().toPoint() - down_;
        frmForm->move(frmForm->pos() + delta);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            dragging_ = false;
        // The release is not consumed, so the window still gets it.
        return false;
    }
    default:
        return false;
    }
}
