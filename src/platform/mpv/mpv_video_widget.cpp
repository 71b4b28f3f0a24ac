/*
 * MpvVideoWindow makes mpv's OpenGL render context on the core's handle, in initializeGL or when
 * the core becomes ready, whichever finds both the GL context and the handle. mpv's update
 * callback queues a repaint, and paintGL renders the frame into the window's framebuffer or clears
 * it black while blank. MpvVideoWidget embeds that native window through a container, passes on
 * its render-ready and right-press signals, blanks the picture while mpv is idle, and for full
 * screen moves itself out into a frameless top-level window, later restoring its parent and
 * geometry.
 */
#include "mpv/mpv_video_widget.h"

#include "mpv/mpv_api.h"
#include "mpv/mpv_core.h"
#include "mpv/mpv_names.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <mpv/render_gl.h>

namespace {
// mpv looks up GL functions through this; it yields null when no GL context is current.
void *procAddress(void *, const char *name) {
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}
} // namespace

MpvVideoWindow::MpvVideoWindow(MpvCore *core) : core_(core) {
    // The core may become ready after GL was set up; the context is made current around the
    // creation, and if the core was ready first, initializeGL does the work instead.
    connect(core_, &MpvCore::ready, this, [this] {
        if (context() && !render_) {
            makeCurrent();
            createRenderContext();
            doneCurrent();
        }
    });
}

MpvVideoWindow::~MpvVideoWindow() {
    // The GL context is made current so mpv can release its GL resources while the render context
    // is freed.
    if (render_) {
        makeCurrent();
        freeRenderContext();
        doneCurrent();
    }
}

void MpvVideoWindow::initializeGL() {
    createRenderContext();
}

void MpvVideoWindow::createRenderContext() {
    // Returns early if the context already exists or the core has no handle yet; the ready signal
    // tries again. On failure render_ stays null and paintGL draws black.
    if (render_ || !core_->handle())
        return;
    mpv_opengl_init_params gl{procAddress, nullptr};
    int advanced = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (MpvApi::get()->render_context_create(&render_, core_->handle(), params) < 0) {
        render_ = nullptr;
        return;
    }
    // The callback may come from outside the GUI thread, so update() is queued to the window's own
    // thread; it is cleared again before the context is freed.
    MpvApi::get()->render_context_set_update_callback(
        render_,
        [](void *self) {
            QMetaObject::invokeMethod(static_cast<MpvVideoWindow *>(self), "update",
                                      Qt::QueuedConnection);
        },
        this);
    emit renderContextReady();
}

void MpvVideoWindow::freeRenderContext() {
    if (!render_)
        return;
    MpvApi::get()->render_context_set_update_callback(render_, nullptr, nullptr);
    MpvApi::get()->render_context_free(render_);
    render_ = nullptr;
}

void MpvVideoWindow::setBlank(bool blank) {
    if (blank_ == blank)
        return;
    blank_ = blank;
    // blank_ starts true, so the window shows black until mpv leaves idle.
    update();
}

void MpvVideoWindow::paintGL() {
    if (!render_ || blank_) {
        context()->functions()->glClearColor(0, 0, 0, 1);
        context()->functions()->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // The framebuffer size is in device pixels, e.g. 640x360 at ratio 1.5 gives 960x540; the
    // picture is flipped because OpenGL's default framebuffer counts rows from the bottom.
    const qreal ratio = devicePixelRatio();
    mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()),
                       static_cast<int>(width() * ratio), static_cast<int>(height() * ratio), 0};
    int flip = 1;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    MpvApi::get()->render_context_render(render_, params);
}

void MpvVideoWindow::keyPressEvent(QKeyEvent *event) {
    // The native window takes key and mouse input itself, so Esc and double clicks are passed on
    // as requests; the widget ignores them when not full screen.
    if (event->key() == Qt::Key_Escape)
        emit leaveFullScreenRequested();
    QOpenGLWindow::keyPressEvent(event);
}

void MpvVideoWindow::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton)
        emit rightPressed(event->position().toPoint());
    QOpenGLWindow::mousePressEvent(event);
}

void MpvVideoWindow::mouseDoubleClickEvent(QMouseEvent *event) {
    emit leaveFullScreenRequested();
    QOpenGLWindow::mouseDoubleClickEvent(event);
}

MpvVideoWidget::MpvVideoWidget(MpvCore *core, QWidget *parent)
    : QWidget(parent), window_(new MpvVideoWindow(core)),
      container_(QWidget::createWindowContainer(window_, this)) {
    // The black background shows behind the container until GL draws.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    connect(window_, &MpvVideoWindow::renderContextReady, this,
            &MpvVideoWidget::renderContextReady);
    connect(window_, &MpvVideoWindow::rightPressed, this,
            [this](const QPoint &at) { emit rightPressed(container_->mapTo(this, at)); });
    connect(window_, &MpvVideoWindow::leaveFullScreenRequested, this,
            [this] { setFullScreen(false); });
    // With nothing playing (stopped, ended, the server gone) the picture goes black: mpv
    // draws no more frames then, and the last one would stay.
    connect(core, &MpvCore::propertyChanged, window_,
            [this](const QByteArray &name, const QVariant &value) {
                if (name == MpvName::IdleActive)
                    window_->setBlank(value.toBool());
            });
}

void MpvVideoWidget::resizeEvent(QResizeEvent *) {
    // The container always covers the whole widget.
    container_->setGeometry(rect());
}

void MpvVideoWidget::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && fullScreen_)
        setFullScreen(false);
    else
        QWidget::keyPressEvent(event);
}

void MpvVideoWidget::mouseDoubleClickEvent(QMouseEvent *event) {
    if (fullScreen_)
        setFullScreen(false);
    else
        QWidget::mouseDoubleClickEvent(event);
}

void MpvVideoWidget::setFullScreen(bool on) {
    if (on == fullScreen_)
        return;
    fullScreen_ = on;
    if (on) {
        // The parent and geometry are saved for the way back, and the screen is taken from the
        // parent before the widget leaves it; the native window is activated so Esc reaches it.
        home_ = parentWidget();
        homeGeometry_ = geometry();
        QScreen *screen = home_ ? home_->screen() : QGuiApplication::primaryScreen();
        setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
        // Placed over the whole screen also where no window manager carries out the request.
        if (screen)
            setGeometry(screen->geometry());
        showFullScreen();
        setFocus();
        activateWindow();
        window_->requestActivate();
    } else {
        // If the parent was deleted meanwhile, home_ is null and the widget stays top-level.
        setParent(home_, Qt::Widget);
        setGeometry(homeGeometry_);
        show();
    }
}
