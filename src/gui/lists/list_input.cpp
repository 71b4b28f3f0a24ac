/*
 * Filters the events of a list view and of its viewport, turning right presses, keys and left
 * double-clicks into signals and passing everything else on to the view.
 */
#include "lists/list_input.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>

ListInput::ListInput(QAbstractItemView *view)
    : QObject(view), view_(view), viewport_(view->viewport()) {
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

bool ListInput::eventFilter(QObject *watched, QEvent *event) {
    const bool onViewport = watched == viewport_;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (onViewport && mouse->button() == Qt::RightButton) {
            emit rightPressed(mouse->globalPosition().toPoint());
            // Consumed, so the view neither moves the current entry nor changes its marks.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (onViewport && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            QMetaObject::invokeMethod(this, &ListInput::doubleClicked, Qt::QueuedConnection);
        break;
    case QEvent::ContextMenu:
        // Swallowed so that Qt shows no menu of its own.
        return true;
    case QEvent::KeyPress:
        // Keys reach the view, not its viewport.
        if (watched == view_)
            emit keyDown(static_cast<QKeyEvent *>(event)->key());
        break;
    default:
        break;
    }
    return false;
}
