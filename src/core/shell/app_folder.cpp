#include "shell/app_folder.h"

#include "endpoints.h"
#include "shell/local_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>

namespace AppFolder {

const QString SeedRecordName = QStringLiteral(".tonaply-seeded");

namespace {
const QStringList ProgramDataNames = {QStringLiteral("播放列表.hdm"), QStringLiteral("start.ram"),
                                      QStringLiteral("singer.txt"),   QStringLiteral("help.htm"),
                                      QStringLiteral("music"),        QStringLiteral("flash")};

// The user's own: the playlist the program saves, the start music the user picks, and the
// Flash catalogues the program fetches from the data server. A newer version never replaces
// them.
const QStringList UserDataNames = {QStringLiteral("播放列表.hdm"), QStringLiteral("start.ram"),
                                   QStringLiteral("flash")};

// Shipped files are small lists and pages; anything larger is not the program's.
constexpr qint64 MaxDataFileBytes = 16 * 1024 * 1024;
constexpr qint64 MaxRecordBytes = 1024 * 1024;

// Path inside the folder -> hash of the content copied there.
using SeedRecord = QMap<QString, QByteArray>;

bool isWritableDir(const QString &dir) {
    const QFileInfo info(dir);
    return info.isDir() && info.isWritable();
}

bool isUserData(const QString &relativePath) {
    return UserDataNames.contains(relativePath.section(QLatin1Char('/'), 0, 0));
}

QByteArray hashOf(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::optional<QByteArray> readWhole(const QString &path) {
    bool cut = false;
    auto bytes = LocalFile::Read(path, MaxDataFileBytes, &cut);
    if (cut)
        return std::nullopt;
    return bytes;
}

// One line a file: its path percent-encoded, a tab, the hash.
SeedRecord readRecord(const QString &path) {
    SeedRecord record;
    const auto text = LocalFile::Read(path, MaxRecordBytes);
    if (!text)
        return record;
    for (const QByteArray &line : text->split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            record.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(line.left(tab))),
                          line.mid(tab + 1));
    }
    return record;
}

QByteArray recordText(const SeedRecord &record) {
    QByteArray text;
    for (auto it = record.begin(); it != record.end(); ++it)
        text += it.key().toUtf8().toPercentEncoding("/") + '\t' + it.value() + '\n';
    return text;
}

// All or nothing: a failed write (a full disk, a folder that cannot be written) leaves the
// file as it was.
bool writeWhole(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    // Unbuffered, so a short write shows in write()'s count and nothing cut short is committed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The shipped files, by their paths inside the folder.
QStringList shippedFiles(const QDir &source) {
    QStringList files;
    for (const QString &name : ProgramDataNames) {
        const QFileInfo item(source.filePath(name));
        if (item.isFile()) {
            files << name;
        } else if (item.isDir()) {
            QDirIterator it(item.filePath(), QDir::Files | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                files << source.relativeFilePath(it.next());
        }
    }
    return files;
}

void seed(const QString &from, const QString &to) {
    const QDir source(from);
    const QDir target(to);
    const QString recordPath = target.filePath(SeedRecordName);
    const SeedRecord seeded = readRecord(recordPath);
    SeedRecord record = seeded;
    for (const QString &rel : shippedFiles(source)) {
        const QString path = target.filePath(rel);
        const QFileInfo there(path);
        const bool missing = !there.exists() && !there.isSymLink();
        if (!missing && isUserData(rel))
            continue;
        const auto shipped = readWhole(source.filePath(rel));
        if (!shipped)
            continue;
        const QByteArray shippedHash = hashOf(*shipped);
        if (missing) {
            if (writeWhole(path, *shipped) && !isUserData(rel))
                record.insert(rel, shippedHash);
            continue;
        }
        const auto current = readWhole(path);
        if (!current)
            continue; // not a file the program can have put there
        const QByteArray currentHash = hashOf(*current);
        if (currentHash == shippedHash) {
            record.insert(rel, shippedHash);
            continue;
        }
        // Replaced only while it holds what was copied last; a change of the user's stays, and
        // so does a file of a version before the record was kept (it cannot tell whose it is).
        const auto last = seeded.constFind(rel);
        if (last != seeded.constEnd() && *last == currentHash && writeWhole(path, *shipped))
            record.insert(rel, shippedHash);
    }
    if (record != seeded)
        writeWhole(recordPath, recordText(record));
}
} // namespace

bool HoldsProgramData(const QString &dir) {
    const QDir d(dir);
    for (const QString &name : ProgramDataNames)
        if (d.exists(name))
            return true;
    return false;
}

QString Choose(const QString &exeDir, bool exeDirWritable, const QString &userDataDir,
               const QString &installedDataDir) {
    const bool exeHoldsData = HoldsProgramData(exeDir);
    if (exeHoldsData && exeDirWritable)
        return QDir::cleanPath(exeDir);
    QDir().mkpath(userDataDir);
    const QString source = exeHoldsData ? exeDir : installedDataDir;
    if (!source.isEmpty() && HoldsProgramData(source))
        seed(source, userDataDir);
    return QDir::cleanPath(userDataDir);
}

QString Locate() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    return Choose(exeDir, isWritableDir(exeDir),
                  QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                  QDir(exeDir).filePath(QStringLiteral(TONAPLY_DATA_FROM_BIN)));
}

} // namespace AppFolder
