#include "flash/flash_viewer_process.h"

#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

const QString FlashViewerProcess::TextViewerEnded =
    QStringLiteral("动画播放组件意外退出，请重新打开动画。");
const QString FlashViewerProcess::TextViewerNotStarted =
    QStringLiteral("无法播放动画：Flash 播放组件无法启动。");

namespace {
// No line the viewer says is longer: a longer one is not the viewer talking.
constexpr qsizetype MaxLine = 64 * 1024;
// How long a viewer told to end may take before it is ended.
constexpr int EndingGraceMs = 5000;
} // namespace

FlashViewerProcess::FlashViewerProcess(QString program, QObject *parent)
    : FlashPlayer(parent), program_(std::move(program)), view_(new QWidget) {
    view_->setAutoFillBackground(true);
    QPalette black = view_->palette();
    black.setColor(QPalette::Window, Qt::black);
    view_->setPalette(black);
    auto *layout = new QVBoxLayout(view_);
    layout->setContentsMargins(0, 0, 0, 0);
    start();
}

FlashViewerProcess::~FlashViewerProcess() {
    delete view_;
    if (QProcess *process = std::exchange(process_, nullptr)) {
        // Asked to end (its input closed) and left to finish on its own: the window does not
        // wait for the web engine to shut down.
        process->disconnect(this);
        process->setParent(nullptr);
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        QTimer::singleShot(EndingGraceMs, process, [process] { process->kill(); });
        process->closeWriteChannel();
    }
}

QWidget *FlashViewerProcess::view() {
    return view_;
}

qint64 FlashViewerProcess::processId() const {
    return process_ ? process_->processId() : 0;
}

void FlashViewerProcess::start() {
    process_ = new QProcess(this);
    process_->setProgram(program_);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcess *process = process_;
    going_ = false;
    saidWhy_ = false;
    connect(process, &QProcess::readyReadStandardOutput, this, &FlashViewerProcess::heard);
    connect(process, &QProcess::finished, this, [this, process] {
        // A viewer that could not get going (its files missing) has said why already.
        if (process == process_)
            ended(going_ || !saidWhy_ ? TextViewerEnded : QString());
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && process == process_)
            ended(TextViewerNotStarted);
    });
    process_->start();
}

void FlashViewerProcess::ended(const QString &why) {
    process_->deleteLater();
    process_ = nullptr;
    heard_.clear();
    delete embedded_;
    if (!why.isEmpty())
        emit failed(why);
}

void FlashViewerProcess::send(const QByteArray &line) {
    if (!process_)
        start();
    process_->write(line + '\n');
}

void FlashViewerProcess::heard() {
    heard_.append(process_->readAllStandardOutput());
    for (qsizetype end; (end = heard_.indexOf('\n')) >= 0;) {
        const QByteArray line = heard_.left(end);
        heard_.remove(0, end + 1);
        take(line);
    }
    if (heard_.size() > MaxLine)
        heard_.clear();
}

void FlashViewerProcess::take(const QByteArray &line) {
    if (line.startsWith("window ")) {
        bool ok = false;
        const quintptr id = line.mid(7).toULongLong(&ok);
        if (ok && id != 0)
            embed(id);
        going_ = true;
    } else if (line == "shown") {
        emit shown();
    } else if (line.startsWith("failed ")) {
        saidWhy_ = true;
        emit failed(QString::fromUtf8(line.mid(7)));
    } else if (line == "leave") {
        emit leaveAsked();
    }
}

void FlashViewerProcess::embed(quintptr windowId) {
    if (!view_ || embedded_)
        return;
    QWindow *window = QWindow::fromWinId(windowId);
    if (!window)
        return;
    embedded_ = QWidget::createWindowContainer(window, view_);
    view_->layout()->addWidget(embedded_);
    view_->setFocusProxy(embedded_);
    embedded_->show();
}

void FlashViewerProcess::setMovie(const QString &url) {
    movie_ = url;
}

void FlashViewerProcess::play() {
    QString address = movie_;
    address.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    send("play " + address.toUtf8());
}

void FlashViewerProcess::stop() {
    if (process_)
        send("stop");
}

void FlashViewerProcess::resume() {
    // A viewer started again has nothing to go on with: the animation starts over.
    if (!process_) {
        if (!movie_.isEmpty())
            play();
        return;
    }
    send("resume");
}
