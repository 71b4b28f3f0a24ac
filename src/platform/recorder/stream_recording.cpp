#include "recorder/stream_recording.h"

#include <QFile>
#include <QTimer>

namespace {
const QString TextNoRecorder =
    QStringLiteral("无法录制：没有找到录制程序 FFmpeg，请安装 ffmpeg 软件包。");
const QString TextSilent = QStringLiteral("流媒体服务器长时间没有送来数据，已停止录制。");
const QString TextFailed = QStringLiteral("无法录制这个流媒体");
// What FFmpeg says of its own progress is a few lines; its error output is kept to its last
// line, and a line is cut at this length.
constexpr qsizetype MaxLine = 400;

// FFmpeg's words for the common failures, in the user's; others are passed on as they are.
QString inWords(const QString &ffmpeg) {
    struct Known {
        const char *says;
        const char16_t *means;
    };
    static constexpr Known known[] = {
        {"Connection refused", u"服务器拒绝连接"},
        {"Connection timed out", u"连接超时"},
        {"404 Not Found", u"服务器上没有这个节目"},
        {"Name or service not known", u"找不到服务器"},
        {"Permission denied", u"无法写入文件"},
        {"No such file or directory", u"无法写入文件"},
        {"No space left on device", u"磁盘空间不足"},
    };
    for (const Known &k : known)
        if (ffmpeg.contains(QLatin1String(k.says)))
            return QString::fromUtf16(k.means);
    return ffmpeg;
}
} // namespace

StreamRecording::StreamRecording(QString url, QString path, Options options, QObject *parent)
    : QObject(parent), url_(std::move(url)), path_(std::move(path)), options_(std::move(options)),
      stall_(new QTimer(this)) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &StreamRecording::progressRead);
    // FFmpeg's last word on its error output is why a recording failed.
    connect(&process_, &QProcess::readyReadStandardError, this, [this] {
        const QList<QByteArray> lines = process_.readAllStandardError().split('\n');
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (const QByteArray text = line->trimmed(); !text.isEmpty()) {
                lastError_ = QString::fromUtf8(text.left(MaxLine));
                break;
            }
    });
    connect(&process_, &QProcess::finished, this, &StreamRecording::ended);
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(TextNoRecorder);
    });
    stall_->setInterval(1000);
    connect(stall_, &QTimer::timeout, this, [this] {
        if (state_ == State::Recording && sinceBytes_.elapsed() > options_.stallMs) {
            fail(TextSilent);
            process_.kill();
        }
    });
}

StreamRecording::~StreamRecording() {
    process_.disconnect(this);
    if (process_.state() != QProcess::NotRunning) {
        // FFmpeg closes its file properly on SIGTERM; a bounded wait, then it goes.
        process_.terminate();
        if (!process_.waitForFinished(2000))
            process_.kill();
        process_.waitForFinished(1000);
    }
}

void StreamRecording::start() {
    state_ = State::Recording;
    bytes_ = 0;
    speed_ = 0;
    failure_.clear();
    lastError_.clear();
    stopping_ = false;
    sinceProgress_.start();
    sinceBytes_.start();
    // An argument list, no shell; the address is checked as a stream before it comes here and
    // stands as the value of "-i", so it is never read as an option.
    process_.start(options_.program,
                   {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                    QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                    QStringLiteral("-progress"), QStringLiteral("pipe:1"), QStringLiteral("-i"),
                    url_, QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-c"),
                    QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("matroska"),
                    path_});
    stall_->start();
    emit changed();
}

void StreamRecording::stop() {
    if (state_ != State::Recording)
        return;
    stopping_ = true;
    process_.terminate();
    // FFmpeg ends within a moment of being asked; one that does not is ended.
    QTimer::singleShot(5000, this, [this] {
        if (process_.state() != QProcess::NotRunning)
            process_.kill();
    });
}

void StreamRecording::progressRead() {
    bool moved = false;
    while (process_.canReadLine()) {
        const QByteArray line = process_.readLine(MaxLine).trimmed();
        if (!line.startsWith("total_size="))
            continue;
        bool ok = false;
        const qint64 size = line.mid(11).toLongLong(&ok);
        if (!ok || size <= bytes_)
            continue;
        const qint64 ms = std::max<qint64>(1, sinceProgress_.restart());
        speed_ = (size - bytes_) * 1000 / ms;
        bytes_ = size;
        sinceBytes_.restart();
        moved = true;
    }
    // A progress line cut short stays for the next read; a line that never ends is dropped.
    if (process_.bytesAvailable() > MaxLine)
        process_.readAll();
    if (moved)
        emit changed();
}

void StreamRecording::ended(int exitCode, QProcess::ExitStatus status) {
    stall_->stop();
    speed_ = 0;
    if (state_ == State::Error) {
        emit changed();
        return;
    }
    const qint64 size = QFile(path_).size();
    if (size > bytes_)
        bytes_ = size;
    if (stopping_ || (status == QProcess::NormalExit && exitCode == 0)) {
        state_ = State::Complete;
        emit changed();
        return;
    }
    fail(lastError_.isEmpty() ? TextFailed
                              : TextFailed + QStringLiteral("：") + inWords(lastError_));
}

void StreamRecording::fail(const QString &why) {
    stall_->stop();
    speed_ = 0;
    state_ = State::Error;
    failure_ = why;
    emit changed();
}
