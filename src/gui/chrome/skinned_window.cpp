/*
 * Builds the frameless frame shared by the program's windows. The constructor sizes and centres
 * the window and lays out its caption band. SetUpFrame later adds dragging and the "-" and "×"
 * buttons, and RoundOutline sets the rounded outline as a mask and, where the desktop does not cut
 * to it, also as a paint clip. LoadingWindow's unload, reached directly or by closing, emits
 * unloaded() once and schedules the window's deletion.
 */
#include "chrome/skinned_window.h"

#include "chrome/caption_bar.h"
#include "chrome/cls_button.h"
#include "chrome/cls_no_caption_form.h"
#include "chrome/skin.h"
#include "chrome/window_region.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <algorithm>

SkinnedWindow::SkinnedWindow(const QString &caption, QSize size, int corner, QWidget *parent,
                             bool iconNow)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), corner_(corner) {
    // Set before the window is made: its corners are drawn transparent.
    if (!ShapesAreCut())
        setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(caption);
    if (iconNow)
        setWindowIcon(Skin::ProgramIconSet());
    // The size is fixed before placing, because PlaceOnScreen centres by the window's width and
    // height.
    setFixedSize(size);
    PlaceOnScreen(this);
    const CaptionBar bar = MakeCaptionBar(this, caption, size.width());
    imgFormIcon = bar.icon;
    lblFormCaption = bar.caption;
    lblMinButton = bar.minButton;
    lblCloseButton = bar.closeButton;
    imgFormIcon->setObjectName(QStringLiteral("imgFormIcon"));
    lblFormCaption->setObjectName(QStringLiteral("lblFormCaption"));
    lblMinButton->setObjectName(QStringLiteral("lblMinButton"));
    lblCloseButton->setObjectName(QStringLiteral("lblCloseButton"));
}

void SkinnedWindow::PlaceOnScreen(QWidget *window) {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Centred; on a screen too small for it (a large scale factor), its caption and top-left
    // stay on the screen, where it can be dragged from.
    const QRect free = screen->availableGeometry();
    // Example: on a 1920-wide free area at x 0, a 640-wide window gets x 959 - 319 = 640. A
    // 2000-wide one would get -40, which the clamps below turn into 0, so its left edge stays on
    // the screen.
    QPoint at = free.center() - window->rect().center();
    at.setX(std::max(free.left(), std::min(at.x(), free.right() + 1 - window->width())));
    at.setY(std::max(free.top(), std::min(at.y(), free.bottom() + 1 - window->height())));
    window->move(at);
}

void SkinnedWindow::SetUpFrame() {
    // Later calls do nothing, so the drag filter and buttons are never made twice.
    if (noCaptionForm_)
        return;
    noCaptionForm_ = new clsNoCaptionForm(this);
    noCaptionForm_->setName(this);
    btnMinButton = new clsButton(this);
    btnMinButton->SetUpNoShape(lblMinButton);
    // The handlers are virtual, so a window's own versions of them run.
    connect(btnMinButton, &clsButton::Click, this, [this] { btnMinButton_Click(); });
    btnCloseButton = new clsButton(this);
    btnCloseButton->SetUpNoShape(lblCloseButton);
    connect(btnCloseButton, &clsButton::Click, this, [this] { btnCloseButton_Click(); });
}

bool SkinnedWindow::ShapesAreCut() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void SkinnedWindow::RoundOutline() {
    // The shape still takes the clicks, where the desktop does not cut the window to it.
    SetWindowRoundRegion(this, corner_);
    // On X11 the mask cuts the window; otherwise the same outline clips painting, and the repaint
    // applies it.
    if (!ShapesAreCut()) {
        drawnOutline_ = WindowRoundPath(this, corner_);
        update();
    }
}

void SkinnedWindow::btnMinButton_Click() {
    showMinimized();
}

void SkinnedWindow::btnCloseButton_Click() {
    close();
}

void SkinnedWindow::ListInColourOnBlack(QWidget *list, const QColor &text) {
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Highlight, QColor(0, 96, 0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    list->setPalette(palette);
}

void SkinnedWindow::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // With an empty path (X11) the whole rectangle is painted.
    if (!drawnOutline_.isEmpty()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipPath(drawnOutline_);
    }
    Skin::PaintBackground(p, rect());
}

void LoadingWindow::unload() {
    loading_ = false;
    // unloaded_ ensures a close after an earlier unload does not emit a second time.
    if (!unloaded_) {
        unloaded_ = true;
        emit unloaded();
    }
    deleteLater();
}

void LoadingWindow::closeEvent(QCloseEvent *event) {
    // The close is accepted; unload then deletes the window later.
    event->accept();
    unload();
}
