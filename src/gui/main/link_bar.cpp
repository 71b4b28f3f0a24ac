/*
 * Builds the link bar's labels from the Links table and passes input on each link to the bar's
 * pressed and released signals through a LinkInput. press() and release() only change how a link
 * looks: its colour and the frame Shape5. Nothing here connects the signals to them, so the bar's
 * owner must do it.
 */
#include "main/link_bar.h"

#include "chrome/cls_button.h"
#include "chrome/pressable_label.h"
#include "chrome/skin.h"

#include <QLabel>
#include <QMouseEvent>

namespace {
constexpr int LinkHeight = 16;
constexpr int SeparatorWidth = 10;
const QColor LinkText = Qt::black;
const QColor PressedLinkText{0, 0, 255};

struct Link {
    const char16_t *caption;
    int width; // from the design: no text is measured before the window is on the screen
};
// Positions come from these widths alone: link 0 spans x 2 to 30, separator 0 spans 30 to 40, link
// 1 starts at 40. All seven links and six separators end at x 266.
constexpr Link Links[LinkBar::Links] = {{u"歌库", 28},  {u"电视", 28}, {u"电影", 28}, {u"MTV", 30},
                                        {u"Flash", 34}, {u"帮助", 28}, {u"关于", 28}};

// Passes a left press and its release on a link to the bar; the release comes to the pressed
// link wherever the pointer is.
class LinkInput : public QObject {
public:
    // Parented to the label, so the filter is destroyed together with the link it watches.
    LinkInput(QLabel *label, int index, LinkBar *bar) : QObject(label), index_(index), bar_(bar) {
        label->installEventFilter(this);
        // The keyboard and a screen reader press it as the mouse does.
        PressableLabel::Make(label, [index, bar] {
            emit bar->pressed(index);
            emit bar->released(index);
        });
    }

protected:
    // Only left-button presses and releases are taken. The release reaches this label because Qt
    // sends a release to the widget that received the press.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::MouseButtonPress &&
            event->type() != QEvent::MouseButtonRelease)
            return false;
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        if (event->type() == QEvent::MouseButtonPress)
            emit bar_->pressed(index_);
        else
            emit bar_->released(index_);
        // Consumed, so the QLabel itself never sees the left button.
        return true;
    }

private:
    int index_;
    LinkBar *bar_;
};
} // namespace

LinkBar::LinkBar(QWidget *parent) : QWidget(parent) {
    Shape5 = new Shape(this);
    Shape5->setObjectName(QStringLiteral("Shape5"));
    Shape5->setBorderColor(PressedLinkText);
    Shape5->hide();
    int left = 2;
    for (int i = 0; i < Links; ++i) {
        if (i > 0) {
            QLabel *bar = new QLabel(QStringLiteral("|"), this);
            bar->setObjectName(QStringLiteral("Label1_%1").arg(i - 1));
            bar->setGeometry(left, 0, SeparatorWidth, LinkHeight);
            bar->setAlignment(Qt::AlignCenter);
            SetLabelTextColour(bar, Skin::HeadingText);
            // Separator i-1 sits just before link i.
            Label1[i - 1] = bar;
            left += SeparatorWidth;
        }
        QLabel *link = new QLabel(QString::fromUtf16(::Links[i].caption), this);
        link->setObjectName(QStringLiteral("Label2_%1").arg(i));
        link->setTextFormat(Qt::PlainText);
        link->setAlignment(Qt::AlignCenter);
        link->setGeometry(left, 0, ::Links[i].width, LinkHeight);
        link->setCursor(Qt::PointingHandCursor);
        SetLabelTextColour(link, LinkText);
        new LinkInput(link, i, this);
        Label2[i] = link;
        left += ::Links[i].width;
    }
    // Raised above the labels created after it. Passing mouse events through lets the frame cover
    // a link without catching its release.
    Shape5->raise();
    Shape5->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LinkBar::press(int index) {
    // std::array::at throws for an index outside 0 to 6.
    QLabel *link = Label2.at(index);
    SetLabelTextColour(link, PressedLinkText);
    Shape5->setGeometry(link->geometry());
    Shape5->show();
}

void LinkBar::release(int index) {
    SetLabelTextColour(Label2.at(index), LinkText);
    Shape5->hide();
}

QList<QWidget *> LinkBar::chain() const {
    // Only the links, in bar order; separators take no part in the chain.
    return {Label2.begin(), Label2.end()};
}
