/*
 * Makes skinned buttons from a caption label and an optional Shape. clsButton filters its label's
 * left mouse events: a press or double click paints the pressed look, and a release paints the
 * normal look and then emits Click. Shaped buttons (kind 1) recolour the shape's border and the
 * caption, while bare buttons (kind 0) recolour their bold caption text. Shape is a passive
 * outline that ignores the mouse, so the label laid over it takes every click. One of the setup
 * calls must come first, because Enabled is false until a label is attached.
 */
#include "chrome/cls_button.h"

#include "chrome/pressable_label.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

// Bare buttons show dark red text that turns light grey when pressed. Shaped buttons switch the
// border from grey to black and the caption from black to blue.
const QColor clsButton::BareNormal{128, 0, 0};
const QColor clsButton::BarePressed{192, 192, 192};
const QColor clsButton::BorderNormal{128, 128, 128};
const QColor clsButton::BorderPressed{0, 0, 0};
const QColor clsButton::CaptionPressed{0, 0, 255};
const QColor clsButton::CaptionNormal{0, 0, 0};
const QColor clsButton::ShapeBack{255, 255, 255};

Shape::Shape(QWidget *parent) : QWidget(parent) {
    // A shape only draws: clicks fall through to the window below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Each setter repaints through update, so several changes in a row lead to a single paint.
void Shape::setBorderColor(const QColor &c) {
    border_ = c;
    update();
}

void Shape::setBackColor(const QColor &c) {
    back_ = c;
    update();
}

void Shape::setStyle(Style s) {
    style_ = s;
    update();
}

void Shape::setOpaque(bool opaque) {
    opaque_ = opaque;
    update();
}

void Shape::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border_, 1));
    p.setBrush(opaque_ ? QBrush(back_) : Qt::NoBrush);
    // Insetting by half a pixel puts the 1-pixel pen on pixel centres inside the widget. For
    // example, a 52 by 24 shape becomes 51 by 23 with a corner radius of 23 / 4 = 5.75.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (style_ == RoundedRectangle) {
        const qreal radius = std::min(r.width(), r.height()) / 4.0;
        p.drawRoundedRect(r, radius, radius);
    } else {
        p.drawRect(r);
    }
}

// Only the active and inactive colour groups are set, so a disabled label keeps the palette's
// disabled colour.
void SetLabelTextColour(QLabel *label, const QColor &colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, colour);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    label->setPalette(pal);
}

QColor LabelTextColour(const QLabel *label) {
    return label->palette().color(QPalette::Active, QPalette::WindowText);
}

clsButton::clsButton(QObject *parent) : QObject(parent) {}

// Attaching a new label removes the filter from the old one, so events of a replaced label stop
// reaching this button.
void clsButton::attach(QLabel *label) {
    if (lblButtonCaption)
        lblButtonCaption->removeEventFilter(this);
    lblButtonCaption = label;
    if (label) {
        label->installEventFilter(this);
        PressableLabel::Make(label, [this] {
            if (Enabled())
                emit Click();
        });
    }
}

void clsButton::SetUpByShape(QLabel *lblLabel, Shape *shpShape) {
    attach(lblLabel);
    shpButtonBorder = shpShape;
    bytButtonKind = 1;
    // The label and shape are stored even when one of them is null; only the styling is skipped in
    // that case.
    if (!lblLabel || !shpShape)
        return;
    shpShape->setOpaque(true);
    shpShape->setBorderColor(BorderNormal);
    shpShape->setBackColor(ShapeBack);
    shpShape->setStyle(Shape::RoundedRectangle);
    // The caption covers its shape with the text centred: the whole button takes the
    // mouse, and nothing is measured before the window is on the screen.
    lblLabel->setGeometry(shpShape->geometry());
    lblLabel->setAlignment(Qt::AlignCenter);
    lblLabel->setAutoFillBackground(false);
    lblLabel->raise();
}

void clsButton::applyBareLook(const QColor &text) {
    QFont f = lblButtonCaption->font();
    f.setBold(true);
    f.setPointSize(10);
    lblButtonCaption->setFont(f);
    lblButtonCaption->setAutoFillBackground(false);
    SetLabelTextColour(lblButtonCaption, text);
    lblButtonCaption->setAlignment(Qt::AlignCenter);
}

void clsButton::SetUpNoShape(QLabel *lblLabel) {
    bytButtonKind = 0;
    attach(lblLabel);
    shpButtonBorder = nullptr;
    if (lblLabel)
        applyBareLook(BareNormal);
}

// Without a label the button counts as disabled.
bool clsButton::Enabled() const {
    return lblButtonCaption && lblButtonCaption->isEnabled();
}

void clsButton::setEnabled(bool blnNewValue) {
    if (lblButtonCaption)
        lblButtonCaption->setEnabled(blnNewValue);
}

void clsButton::showPressed(bool pressed) {
    if (bytButtonKind == 0) {
        applyBareLook(pressed ? BarePressed : BareNormal);
        return;
    }
    if (shpButtonBorder)
        shpButtonBorder->setBorderColor(pressed ? BorderPressed : BorderNormal);
    SetLabelTextColour(lblButtonCaption, pressed ? CaptionPressed : CaptionNormal);
}

// Only left presses, releases and double clicks on the enabled caption are taken and consumed.
// Other mouse buttons and all other events pass on to the label.
bool clsButton::eventFilter(QObject *watched, QEvent *event) {
    if (watched != lblButtonCaption)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !lblButtonCaption->isEnabled())
        return false;
    if (type == QEvent::MouseButtonRelease) {
        showPressed(false);
        // The normal look is painted before the command runs.
        lblButtonCaption->repaint();
        if (shpButtonBorder)
            shpButtonBorder->repaint();
        emit Click();
    } else {
        // A double click is a second press: it must not reach the window as a drag.
        showPressed(true);
    }
    return true;
}
