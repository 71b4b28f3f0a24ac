// The program's own files are read only when they are regular files, and only so far: a FIFO,
// a device or a folder in their place reads as no file at once, never as a wait or an endless
// read.
#include "lists/music_library.h"
#include "shell/local_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

class TestLocalFile : public QObject {
    Q_OBJECT
private slots:
    void onlyRegularFilesAreRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("read");
        QTest::newRow("a regular file") << "file" << true;
        QTest::newRow("a FIFO with no writer") << "fifo" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("an endless device") << "/dev/zero" << false;
        QTest::newRow("a link to a regular file") << "link" << true;
        QTest::newRow("nothing") << "missing" << false;
    }
    // The target path is a sibling of real.txt, so each row places a different kind of entry at
    // singer.txt; the "missing" row creates nothing there.
    void onlyRegularFilesAreRead() {
        QFETCH(QString, kind);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString path = dir.filePath("singer.txt");
        QFile file(dir.filePath("real.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xd6\xdc\xbd\xdc\xc2\xd7\r\n"); // 周杰伦 in GBK
        file.close();
        // The "/dev/zero" row reaches the branch for kinds starting with '/', which links
        // singer.txt to that device.
        if (kind == "file")
            QVERIFY(QFile::copy(file.fileName(), path));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir(dir.path()).mkdir("singer.txt"));
        else if (kind == "link")
            QVERIFY(QFile::link(file.fileName(), path));
        else if (kind.startsWith('/'))
            QVERIFY(QFile::link(kind, path));
        // Asks for at most 1024 bytes; any entry that is not a regular file, or a link to one,
        // must come back with no value.
        const std::optional<QByteArray> bytes = LocalFile::Read(path, 1024);
        QCOMPARE(bytes.has_value(), read);
        if (read)
            QCOMPARE(*bytes, QByteArray("\xd6\xdc\xbd\xdc\xc2\xd7\r\n"));
        // The singer list, one reader of such files.
        QCOMPARE(MusicLibrary::LoadSingerList(dir.path()),
                 read ? QStringList{"周杰伦"} : QStringList());
    }

    void aFileIsReadOnlyAsFarAsAsked_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("max");
        QTest::newRow("shorter") << 10 << 100;
        QTest::newRow("as long") << 100 << 100;
        QTest::newRow("longer") << 101 << 100;
        // A size of 1 with a max of 0 gives min(1, 0) = 0 bytes read and cut set, since 1 > 0.
        QTest::newRow("much longer") << 1 << 0;
        QTest::newRow("empty") << 0 << 100;
    }
    void aFileIsReadOnlyAsFarAsAsked() {
        QFETCH(int, size);
        QFETCH(int, max);
        QTemporaryDir dir;
        QFile file(dir.filePath("a"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        file.close();
        bool cut = false;
        // cut is set only when the file is longer than max: 101 against 100 gives 100 bytes and
        // cut, while 100 against 100 gives 100 bytes and no cut.
        const std::optional<QByteArray> bytes = LocalFile::Read(file.fileName(), max, &cut);
        // Even the empty file yields a value, an empty array, rather than no value.
        QVERIFY(bytes);
        QCOMPARE(bytes->size(), std::min(size, max));
        QCOMPARE(cut, size > max);
    }
};

QTEST_GUILESS_MAIN(TestLocalFile)
#include "tst_local_file.moc"
