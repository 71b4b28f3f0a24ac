/*
 * Splits downloads between the file download manager it wraps and FFmpeg recordings it runs
 * itself: recordable stream addresses become StreamRecording objects, and everything else is
 * forwarded to files_. Each recording carries an id made from a prefix and a running count, stored
 * as a Qt property. Every id-based call checks the prefix first to pick a handler: "own-" for the
 * program's own downloads given through alsoList, "record-" for recordings, and anything else for
 * files_. Answers decided here are posted through the event loop rather than given during the
 * call.
 */
#include "recorder/recording_download_manager.h"

#include "lists/download_name.h"
#include "shell/outside_address.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

namespace {
// The property key under which each recording keeps its id; recording() and recordings() read it
// back.
const char *const IdProperty = "tonaplyRecordingId";
const QLatin1String IdPrefix("record-");
const QLatin1String OwnPrefix("own-");

bool isRecordingId(const QString &id) {
    return id.startsWith(IdPrefix);
}

bool isOwnId(const QString &id) {
    return id.startsWith(OwnPrefix);
}

// A file name not yet taken in the folder: "名字.mkv", else "名字 (2).mkv" and on.
QString freePath(const QString &folder, const QString &fileName) {
    const QFileInfo name(fileName);
    const QString stem = name.completeBaseName();
    const QString suffix = name.suffix().isEmpty() ? QString() : QLatin1Char('.') + name.suffix();
    QString path = QDir(folder).filePath(fileName);
    // Example: for "歌.mkv" with "歌.mkv" and "歌 (2).mkv" already taken, n reaches 3 and gives "歌
    // (3).mkv"; a name with no suffix gets none added.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
    return path;
}
} // namespace

RecordingDownloadManager::RecordingDownloadManager(DownloadManager &files,
                                                   StreamRecording::Options options)
    : files_(files), options_(std::move(options)) {}

// Removed recordings leave null QPointers behind, and deleting null does nothing.
RecordingDownloadManager::~RecordingDownloadManager() {
    // Each recording closes its file as it goes.
    for (const QPointer<StreamRecording> &r : std::as_const(recordings_))
        delete r.data();
}

void RecordingDownloadManager::answer(QObject *context, Done done, bool ok) {
    if (!done)
        return;
    // A zero-time single shot runs after the current call returns; with no context it falls back
    // on the application object, and it is dropped if the context is destroyed first.
    QTimer::singleShot(0, context ? context : qApp, [done = std::move(done), ok] { done(ok); });
}

QString RecordingDownloadManager::folder() const {
    const QString folder = files_.folder();
    // An empty folder from the file manager falls back to the system's download location.
    return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                            : folder;
}

void RecordingDownloadManager::open(QObject *context, Done done) {
    // Streams are recorded here even without the file manager.
    files_.open(context, [done = std::move(done)](bool) {
        if (done)
            done(true);
    });
}

void RecordingDownloadManager::record(const QString &url, const QString &name) {
    // The folder is made before freePath looks in it, and mkpath succeeds if it already exists.
    QDir().mkpath(folder());
    const QString path =
        freePath(folder(), DownloadName::FileNameFor(name, QStringLiteral("stream.mkv")));
    auto *r = new StreamRecording(url, path, options_, this);
    // made_ only ever grows, so ids stay unique after removals; the first recording is "record-1".
    r->setProperty(IdProperty, IdPrefix + QString::number(++made_));
    recordings_ << r;
    r->start();
}

void RecordingDownloadManager::AddUrl(const QString &url, const QString &referrer,
                                      const QString &name, QObject *context, Done done) {
    // Addresses that are not recordable streams go to the file manager, which answers for itself.
    if (!OutsideAddress::IsRecordable(url))
        return files_.AddUrl(url, referrer, name, context, std::move(done));
    record(url, name);
    answer(context, std::move(done), true);
}

void RecordingDownloadManager::AddUrlList(const QStringList &list, QObject *context, Done done) {
    // Streams and files apart; the streams are recorded once the files have gone over, so
    // that all or none of the list is taken.
    QStringList files{list.value(0)};
    QList<std::pair<QString, QString>> streams;
    for (qsizetype i = 1; i + 1 < list.size(); i += 2) {
        if (OutsideAddress::IsRecordable(list[i]))
            streams.append({list[i], list[i + 1]});
        else
            files << list[i] << list[i + 1];
    }
    auto recordAll = [this, streams, done = std::move(done)](bool ok) {
        if (ok)
            for (const auto &[url, name] : streams)
                record(url, name);
        if (done)
            done(ok);
    };
    // Only a file list longer than its first element goes to the file manager; otherwise the
    // streams are recorded on a later pass of the event loop, with ok true.
    if (files.size() > 1)
        return files_.AddUrlList(files, context, recordAll);
    QTimer::singleShot(0, context ? context : qApp, [recordAll] { recordAll(true); });
}

QList<DownloadManager::Entry> RecordingDownloadManager::recordings() const {
    QList<Entry> out;
    // Deleted recordings leave null QPointers, which are skipped.
    for (const QPointer<StreamRecording> &r : recordings_) {
        if (!r)
            continue;
        Entry e;
        e.id = r->property(IdProperty).toString();
        e.name = QFileInfo(r->path()).fileName();
        // Any state other than Recording and Complete is reported as error.
        e.state = r->state() == StreamRecording::State::Recording  ? QStringLiteral("recording")
                  : r->state() == StreamRecording::State::Complete ? QStringLiteral("complete")
                                                                   : QStringLiteral("error");
        e.done = r->bytes();
        e.speed = r->speed();
        e.path = r->path();
        e.failure = r->failure();
        out << e;
    }
    return out;
}

void RecordingDownloadManager::listDownloads(QObject *context, Listed listed) {
    files_.listDownloads(
        context, [this, listed = std::move(listed)](const std::optional<QList<Entry>> &entries) {
            if (!listed)
                return;
            // A file manager that does not answer leaves the whole list as it was.
            if (!entries)
                return listed(std::nullopt);
            listed(*entries + recordings() + (own_.list ? own_.list() : QList<Entry>()));
        });
}

StreamRecording *RecordingDownloadManager::recording(const QString &id) const {
    for (const QPointer<StreamRecording> &r : recordings_)
        if (r && r->property(IdProperty).toString() == id)
            return r;
    return nullptr;
}

void RecordingDownloadManager::pause(const QString &id, QObject *context, Done done) {
    // The program's own downloads cannot be paused here; the answer is false.
    if (isOwnId(id))
        return answer(context, std::move(done), false);
    if (!isRecordingId(id))
        return files_.pause(id, context, std::move(done));
    StreamRecording *r = recording(id);
    // Pausing a recording ends it: resume below refuses it, and only retry starts it again.
    if (r)
        r->stop();
    answer(context, std::move(done), r != nullptr);
}

void RecordingDownloadManager::resume(const QString &id, QObject *context, Done done) {
    if (isOwnId(id))
        return answer(context, std::move(done), false);
    if (!isRecordingId(id))
        return files_.resume(id, context, std::move(done));
    // A stopped recording is not resumed: "重试" records anew.
    answer(context, std::move(done), false);
}

void RecordingDownloadManager::remove(const QString &id, QObject *context, Done done) {
    // Succeeds only if a forget callback was given and it returns true.
    if (isOwnId(id))
        return answer(context, std::move(done), own_.forget && own_.forget(id));
    if (!isRecordingId(id))
        return files_.remove(id, context, std::move(done));
    StreamRecording *r = recording(id);
    if (r) {
        // Taken off the list at once, so it no longer shows, even while FFmpeg is still closing
        // the file.
        recordings_.removeAll(r);
        // What it recorded stays in the folder, as a removed download's file does. It goes
        // once FFmpeg has closed the file.
        if (r->state() == StreamRecording::State::Recording) {
            // The connection's context is r itself, so the connection goes with the recording;
            // deleteLater runs once the state leaves Recording.
            connect(r, &StreamRecording::changed, r, [r] {
                if (r->state() != StreamRecording::State::Recording)
                    r->deleteLater();
            });
            r->stop();
        } else {
            r->deleteLater();
        }
    }
    // False when no recording has this id, for instance one already removed.
    answer(context, std::move(done), r != nullptr);
}

void RecordingDownloadManager::retry(const QString &id, QObject *context, Done done) {
    if (isOwnId(id))
        return answer(context, std::move(done), false);
    if (!isRecordingId(id))
        return files_.retry(id, context, std::move(done));
    StreamRecording *r = recording(id);
    // A recording under way is left alone, yet the answer is still true; otherwise start records
    // anew into the same path, which FFmpeg's -y overwrites.
    if (r && r->state() != StreamRecording::State::Recording)
        r->start();
    answer(context, std::move(done), r != nullptr);
}
