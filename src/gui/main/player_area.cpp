/*
 * Builds the player's view: screen_ on black hosts the video surface, and below it sit a 24-pixel
 * control panel and an 18-pixel status bar. The constructor connects the buttons and sliders to
 * StreamPlayer, and connects the player's signals to showState, showProgress and the title label.
 * layOut places every child from the area's size whenever it or screen_ is resized. Two flags
 * shape the display: seeking_ keeps progress updates off the slider while it is dragged, and
 * cannotPlay_ keeps the failure text through the stop that follows an error. Right presses on the
 * area, on screen_ or on the video are reported to the player in the area's coordinates.
 */
#include "main/player_area.h"

#include "chrome/plain_tool_tip.h"
#include "ports/stream_player.h"

#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <cmath>

namespace {
constexpr int PanelHeight = 24;
constexpr int StatusHeight = 18;
const QColor PanelText(200, 210, 225);
// Dark on the silver control panel.
const QColor SymbolColour(45, 58, 80);

enum class Symbol { Play, Pause, Stop, Previous, Next };

// The control panel's symbols, drawn here: the desktop's icon theme would first have to be
// looked up, which took longer than building the whole rest of the main window.
QIcon drawSymbol(Symbol symbol) {
    // A 16 by 16 transparent pixmap; every shape is drawn inside it in one colour.
    constexpr int Size = 16;
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(SymbolColour);
    // The vertices are (left,3), (right,8) and (left,13). A right smaller than left points the
    // triangle leftward, as Previous does with 12 and 4.5.
    auto triangle = [&p](qreal left, qreal right) { // pointing from left to right
        p.drawPolygon(QPolygonF{{left, 3.0}, {right, 8.0}, {left, 13.0}});
    };
    switch (symbol) {
    case Symbol::Play:
        triangle(4.0, 13.0);
        break;
    case Symbol::Pause:
        p.drawRect(QRectF(4.0, 3.0, 3.0, 10.0));
        p.drawRect(QRectF(9.0, 3.0, 3.0, 10.0));
        break;
    case Symbol::Stop:
        p.drawRect(QRectF(4.0, 4.0, 8.0, 8.0));
        break;
    case Symbol::Previous:
        p.drawRect(QRectF(2.5, 3.0, 2.0, 10.0));
        triangle(12.0, 4.5);
        break;
    case Symbol::Next:
        triangle(4.0, 11.5);
        p.drawRect(QRectF(11.5, 3.0, 2.0, 10.0));
        break;
    }
    return QIcon(pixmap);
}

// Each symbol is drawn once: a new picture at every change of state (and in every window)
// left a copy of each in the pixmap cache, which long use filled. Kept to the end.
QIcon symbolIcon(Symbol symbol) {
    // Created on first use and keyed by the enum's int value. Later calls return the stored QIcon,
    // so each Symbol is drawn at most once; insert's iterator gives the new entry.
    static auto *drawn = new QHash<int, QIcon>;
    auto found = drawn->constFind(static_cast<int>(symbol));
    if (found != drawn->constEnd())
        return *found;
    return *drawn->insert(static_cast<int>(symbol), drawSymbol(symbol));
}

// No focus, so clicks on them never take the keyboard focus from the rest of the window.
QToolButton *makeButton(Symbol symbol, const QString &tip, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setIcon(symbolIcon(symbol));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel *makeStatus(QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, PanelText);
    l->setPalette(pal);
    return l;
}
} // namespace

PlayerArea::PlayerArea(StreamPlayer &player, QWidget *parent)
    : QWidget(parent), player_(player), screen_(new QWidget(this)) {
    // One black palette serves both the area and screen_, so any part the video does not cover
    // shows black. The filter on screen_ catches its right presses and resizes.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, PanelText);
    black.setColor(QPalette::ButtonText, PanelText);
    setPalette(black);
    screen_->setAutoFillBackground(true);
    screen_->setPalette(black);
    screen_->installEventFilter(this);

    playButton = makeButton(Symbol::Play, QStringLiteral("播放/暂停"), this);
    stopButton = makeButton(Symbol::Stop, QStringLiteral("停止"), this);
    previousButton = makeButton(Symbol::Previous, QStringLiteral("上一首"), this);
    nextButton = makeButton(Symbol::Next, QStringLiteral("下一首"), this);
    positionSlider = new QSlider(Qt::Horizontal, this);
    positionSlider->setToolTip(QStringLiteral("播放进度"));
    // Empty range until the first progress report gives a duration.
    positionSlider->setRange(0, 0);
    positionSlider->setFocusPolicy(Qt::NoFocus);
    volumeSlider = new QSlider(Qt::Horizontal, this);
    volumeSlider->setToolTip(QStringLiteral("音量"));
    // Volume is 0 to 100. Its value is set at the next use before valueChanged is connected below,
    // so the initial value is not sent back to setVolume.
    volumeSlider->setRange(0, 100);
    volumeSlider->setFocusPolicy(Qt::NoFocus);
    titleLabel = makeStatus(this);
    timeLabel = makeStatus(this);
    stateLabel = makeStatus(this);
    timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Starts as if stopped: "已停止", "00:00 / 00:00", an empty title and the Play icon.
    showState(StreamPlayer::Stopped);
    showProgress(0, 0);

    // Without a working player (libmpv missing) the controls would do nothing.
    connect(&player_, &StreamPlayer::unavailable, this, [this] {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 playButton, stopButton, previousButton, nextButton, positionSlider, volumeSlider})
            w->setEnabled(false);
        stateLabel->setText(QStringLiteral("无法播放"));
    });
    volumeSlider->setValue(player_.volume());
    // A null surface means the player has none yet. A real one is reparented into screen_ and
    // sized to fill it, and it is filtered so right presses on the picture are reported too. This
    // runs once now and again for each videoSurfaceCreated.
    auto embed = [this](QWidget *video) {
        if (!video)
            return;
        video->setParent(screen_);
        video->setGeometry(screen_->rect());
        video->installEventFilter(this);
        video->show();
    };
    embed(player_.videoSurface());
    connect(&player_, &StreamPlayer::videoSurfaceCreated, this, embed);
    connect(playButton, &QToolButton::clicked, this, [this] {
        // Playing or Buffering pauses; every other state, Paused, Stopped or Contacting, calls
        // play().
        if (player_.playState() == StreamPlayer::Playing ||
            player_.playState() == StreamPlayer::Buffering)
            player_.setPaused(true);
        else
            player_.play();
    });
    connect(stopButton, &QToolButton::clicked, &player_, &StreamPlayer::stop);
    connect(previousButton, &QToolButton::clicked, &player_, &StreamPlayer::previousClip);
    connect(nextButton, &QToolButton::clicked, &player_, &StreamPlayer::nextClip);
    connect(volumeSlider, &QSlider::valueChanged, &player_, &StreamPlayer::setVolume);
    // While the thumb is held, progress reports leave the slider alone. The seek happens once, on
    // release, with the slider's value, in the same whole units showProgress sets.
    connect(positionSlider, &QSlider::sliderPressed, this, [this] { seeking_ = true; });
    connect(positionSlider, &QSlider::sliderReleased, this, [this] {
        seeking_ = false;
        player_.seek(positionSlider->value());
    });
    connect(&player_, &StreamPlayer::playStateChanged, this, &PlayerArea::showState);
    connect(&player_, &StreamPlayer::progressChanged, this, &PlayerArea::showProgress);
    connect(&player_, &StreamPlayer::titleChanged, this, [this](const QString &title) {
        // Elided to the label's width at the moment the title arrives; the tooltip keeps the full
        // title.
        titleLabel->setText(
            titleLabel->fontMetrics().elidedText(title, Qt::ElideRight, titleLabel->width()));
        titleLabel->setToolTip(PlainToolTip(title));
    });
    connect(&player_, &StreamPlayer::errorOccurred, this, &PlayerArea::showCannotPlay);
}

void PlayerArea::showCannotPlay() {
    cannotPlay_ = true;
    stateLabel->setText(QStringLiteral("无法播放"));
}

// Stopped and any value not listed read "已停止".
QString PlayerArea::StateText(int state) {
    switch (state) {
    case StreamPlayer::Contacting:
        return QStringLiteral("正在连接…");
    case StreamPlayer::Buffering:
        return QStringLiteral("缓冲中…");
    case StreamPlayer::Playing:
        return QStringLiteral("正在播放");
    case StreamPlayer::Paused:
        return QStringLiteral("已暂停");
    default:
        return QStringLiteral("已停止");
    }
}

// Seconds are floored and negatives become 0. Minutes do not wrap into hours: 3725.9 gives
// "62:05", and -1 gives "00:00".
QString PlayerArea::TimeText(double position, double duration) {
    auto mmss = [](double s) {
        const int whole = std::max(0, static_cast<int>(std::floor(s)));
        return QStringLiteral("%1:%2")
            .arg(whole / 60, 2, 10, QLatin1Char('0'))
            .arg(whole % 60, 2, 10, QLatin1Char('0'));
    };
    return mmss(position) + QStringLiteral(" / ") + mmss(duration);
}

void PlayerArea::showState(int state) {
    // Only a state other than Stopped clears the flag. After an error, the Stopped that follows
    // keeps "无法播放", and the next Contacting replaces it with "正在连接…".
    if (state != StreamPlayer::Stopped)
        cannotPlay_ = false;
    if (!cannotPlay_)
        stateLabel->setText(StateText(state));
    const bool running = state == StreamPlayer::Playing || state == StreamPlayer::Buffering;
    // The button shows Pause while it would pause, matching the click handler's rule.
    playButton->setIcon(symbolIcon(running ? Symbol::Pause : Symbol::Play));
    if (state == StreamPlayer::Stopped)
        titleLabel->clear();
}

void PlayerArea::showProgress(double position, double duration) {
    timeLabel->setText(TimeText(position, duration));
    if (seeking_)
        return;
    // Duration and position are truncated to whole units, so 245.7 becomes 245. A negative
    // duration gives a 0 to 0 range. The time label above is updated even while dragging.
    positionSlider->setRange(0, std::max(0, static_cast<int>(duration)));
    positionSlider->setValue(static_cast<int>(position));
}

void PlayerArea::layOut() {
    const int w = width();
    const int h = height();
    // The bottom 42 pixels go to the panel and the status bar. At a height of 300, panelTop is
    // 258, and screen_ gets the top 258 rows.
    const int panelTop = h - PanelHeight - StatusHeight;
    screen_->setGeometry(0, 0, w, std::max(0, panelTop));
    for (QObject *child : screen_->children())
        if (auto *video = qobject_cast<QWidget *>(child); video && !video->isWindow())
            video->setGeometry(screen_->rect());
    int x = 2;
    // Four 24-wide buttons at a 25-pixel step from x 2 leave x at 102.
    for (QToolButton *b : {playButton, stopButton, previousButton, nextButton}) {
        b->setGeometry(x, panelTop + 1, 24, PanelHeight - 2);
        x += 25;
    }
    const int volumeWidth = 64;
    // At a width of 400, the position slider spans 106 to 326 (w-180 wide), and the volume slider
    // spans 332 to 396.
    positionSlider->setGeometry(x + 4, panelTop + 2, w - x - volumeWidth - 14, PanelHeight - 4);
    volumeSlider->setGeometry(w - volumeWidth - 4, panelTop + 2, volumeWidth, PanelHeight - 4);
    const int statusTop = h - StatusHeight;
    // From the right: state 324 to 396, time 230 to 320, and the title from 6, w-180 wide, for w
    // 400.
    stateLabel->setGeometry(w - 76, statusTop, 72, StatusHeight);
    timeLabel->setGeometry(w - 170, statusTop, 90, StatusHeight);
    titleLabel->setGeometry(6, statusTop, w - 180, StatusHeight);
}

void PlayerArea::paintEvent(QPaintEvent *) {
    // A silver control panel between the picture and the status bar.
    QPainter p(this);
    // Only the panel band is painted here; the black above and the status bar come from the
    // auto-filled palette.
    const QRect panel(0, height() - PanelHeight - StatusHeight, width(), PanelHeight);
    QLinearGradient silver(panel.topLeft(), panel.bottomLeft());
    silver.setColorAt(0, QColor(232, 236, 242));
    silver.setColorAt(1, QColor(188, 196, 208));
    p.fillRect(panel, silver);
}

void PlayerArea::resizeEvent(QResizeEvent *) {
    layOut();
}

void PlayerArea::mousePressEvent(QMouseEvent *event) {
    // A right press on the area itself is reported in its own coordinates, then still handed to
    // QWidget.
    if (event->button() == Qt::RightButton)
        player_.reportRightClick(event->position().toPoint().x(), event->position().toPoint().y());
    QWidget::mousePressEvent(event);
}

bool PlayerArea::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            // The watched widget is screen_ or a surface inside it, so mapTo can translate the
            // point into the area's coordinates. The press is consumed and never reaches the
            // video.
            const QPoint at =
                static_cast<QWidget *>(watched)->mapTo(this, mouse->position().toPoint());
            player_.reportRightClick(at.x(), at.y());
            return true;
        }
    }
    // A resize of screen_ lays the whole area out again, which also refits any embedded video.
    if (event->type() == QEvent::Resize && watched == screen_)
        layOut();
    return QWidget::eventFilter(watched, event);
}
