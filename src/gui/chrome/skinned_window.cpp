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

SkinnedWindow::SkinnedWindow(const QString &caption, QSize size, int corner, QWidget *parent,
                             bool iconNow)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), corner_(corner) {
    setWindowTitle(caption);
    if (iconNow)
        setWindowIcon(Skin::ProgramIcon(32));
    setFixedSize(size);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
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

void SkinnedWindow::SetUpFrame() {
    if (noCaptionForm_)
        return;
    noCaptionForm_ = new clsNoCaptionForm(this);
    noCaptionForm_->setName(this);
    btnMinButton = new clsButton(this);
    btnMinButton->SetUpNoShape(lblMinButton);
    connect(btnMinButton, &clsButton::Click, this, [this] { btnMinButton_Click(); });
    btnCloseButton = new clsButton(this);
    btnCloseButton->SetUpNoShape(lblCloseButton);
    connect(btnCloseButton, &clsButton::Click, this, [this] { btnCloseButton_Click(); });
}

void SkinnedWindow::RoundOutline() {
    SetWindowRoundRegion(this, corner_);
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
    Skin::PaintBackground(p, rect());
}

void LoadingWindow::unload() {
    loading_ = false;
    if (!unloaded_) {
        unloaded_ = true;
        emit unloaded();
    }
    deleteLater();
}

void LoadingWindow::closeEvent(QCloseEvent *event) {
    event->accept();
    unload();
}
