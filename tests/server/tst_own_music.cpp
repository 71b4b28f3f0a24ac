// The household's own music in tonaply-server: its folders, the files that are songs, names in
// every encoding a file system holds, every word of a keyword, and files served by number
// from disk in ranges, under their real names. The result pages are read by the program's
// own parser.
#include "server/own_music_files.h"

class TestOwnMusic : public QObject {
    Q_OBJECT
    QTemporaryDir music;
    QTemporaryDir elsewhere;
    TestHttpServer http;

    // The songs the engine lists for a keyword, as the program reads the page.
    QList<Song> search(const QString &keyword, bool mp3) {
        return searchAt(http.url(""), keyword, mp3);
    }

private slots:
    void initTestCase() {
        const QByteArray root = QFile::encodeName(music.path());
        QVERIFY(QDir(music.path()).mkpath("周杰伦/叶惠美"));
        write(root + "/周杰伦/叶惠美/晴天.mp3", mp3("a song"));
        write(root + "/周杰伦/七里香.flac", "fLaC a song");
        write(root + "/" + gbk("张学友 - 吻别") + ".MP3", "GBK-named song");
        write(root + "/Beyonc\xc3\xa9 - Halo.m4a", "UTF-8 Latin");
        write(root + "/old clip.rmvb", "RealMedia");
        write(root + "/鄧麗君 - 甜蜜蜜.ape", "traditional characters");
        write(root + "/AC&DC <live>.ogg", "escapes");
        // Tags of 8-bit GBK text, in ID3v1 and in ID3v2 frames marked ISO-8859-1, and a true
        // Latin-1 one; the file names say nothing.
        write(root + "/track01.mp3",
              Id3Tags::WithId3v1(demoSong(), gbk("晴天"), gbk("周杰伦"), gbk("叶惠美")));
        write(root + "/track02.mp3", withId3v2Latin1(demoSong(), gbk("吻别"), gbk("张学友")));
        write(root + "/track03.mp3", Id3Tags::WithId3v1(demoSong(), "Halo", "Beyonc\xe9", "I Am"));
        write(root + "/._晴天.mp3", "macOS shadow");
        write(root + "/empty.mp3", "");
        write(root + "/half.mp3.part", "under way");
        write(root + "/notes.txt", "not a song");
        // A folder elsewhere, linked in; and a link that loops back.
        write(QFile::encodeName(elsewhere.path()) + "/linked song.wma", "linked");
        QVERIFY(QFile::link(elsewhere.path(), music.filePath("linked")));
        QVERIFY(QFile::link(music.path(), music.filePath("周杰伦/loop")));
        // Named with a slash at its end, as a user may.
        std::vector<std::string> unreadable;
        QVERIFY(DemoServer::ServeEverything(http.server, TONAPLY_DEMO_DATA,
                                            {music.path().toStdString() + "/", "/no/such/folder"},
                                            nullptr, &unreadable) > 0);
        QCOMPARE(unreadable, std::vector<std::string>{"/no/such/folder"});
        http.start();
    }

    // Qt cannot name a file whose name is not UTF-8, so cannot remove it with its folder.
    void cleanupTestCase() {
        ::unlink(
            (QFile::encodeName(music.path()) + "/" + gbk("张学友 - 吻别") + ".MP3").constData());
    }

    // Each song once (the loop of links ends), in every format the player plays, RealMedia
    // under its own type; what is no song is not listed.
    void theSongsOfTheFoldersAreFound_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("mp3");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("a singer's folder and tags")
            << "周杰伦" << true << QStringList{"七里香", "晴天", "晴天 - 周杰伦"};
        QTest::newRow("two words") << "周杰伦 晴天" << true << QStringList{"晴天", "晴天 - 周杰伦"};
        QTest::newRow("an ideographic space")
            << "周杰伦　晴天" << true << QStringList{"晴天", "晴天 - 周杰伦"};
        QTest::newRow("traditional characters")
            << "周杰倫" << true << QStringList{"七里香", "晴天", "晴天 - 周杰伦"};
        QTest::newRow("traditional characters found by simplified ones")
            << "邓丽君 甜蜜" << true << QStringList{"鄧麗君 - 甜蜜蜜"};
        QTest::newRow("pinyin") << "zhoujielun" << true << QStringList{"晴天 - 周杰伦"};
        QTest::newRow("pinyin initials") << "ZJL" << true << QStringList{"晴天 - 周杰伦"};
        QTest::newRow("an album") << "叶惠美" << true << QStringList{"晴天", "晴天 - 周杰伦"};
        QTest::newRow("GBK in ID3v2 marked Latin-1")
            << "张学友" << true << QStringList{"吻别 - 张学友", "张学友 - 吻别"};
        QTest::newRow("true Latin-1 in ID3v1")
            << "Halo" << true << QStringList{"Beyoncé - Halo", "Halo - Beyoncé"};
        QTest::newRow("a GBK file name")
            << "吻别" << true << QStringList{"吻别 - 张学友", "张学友 - 吻别"};
        QTest::newRow("Latin in any case and width")
            << "ＢＥＹＯＮＣé" << true << QStringList{"Beyoncé - Halo", "Halo - Beyoncé"};
        QTest::newRow("HTML's own characters") << "ac&dc" << true << QStringList{"AC&DC <live>"};
        QTest::newRow("a linked folder") << "linked" << true << QStringList{"linked song"};
        QTest::newRow("RealMedia") << "old" << false << QStringList{"old clip"};
        QTest::newRow("not under the other type") << "old" << true << QStringList{};
        QTest::newRow("shadows, empty and partial files") << "half" << true << QStringList{};
    }
    void theSongsOfTheFoldersAreFound() {
        QFETCH(QString, keyword);
        QFETCH(bool, mp3);
        QFETCH(QStringList, names);
        QStringList found;
        for (const Song &song : search(keyword, mp3)) {
            if (!song.url.contains("/mymusic/"))
                continue; // the demo catalogue may match too
            found << song.name.mid(4);
            // The parser takes the whole address: a number and the type's mark.
            QVERIFY2(QRegularExpression(mp3 ? "/mymusic/\\d+\\.mp3$" : "/mymusic/\\d+\\.rm$")
                         .match(song.url)
                         .hasMatch(),
                     qPrintable(song.url));
        }
        found.sort();
        QCOMPARE(found, names);
        QCOMPARE(search("._", true).size(), 0);
    }

    // A song is served from disk by its number, whole or in ranges, under its real name; a
    // number that names no song, or anything but a number, reaches no file.
    void songsAreServedByNumberOnly() {
        const QList<Song> found = search("叶惠美/晴天", true);
        QCOMPARE(found.size(), 1);
        const Answer whole = get(found[0].url);
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.body, mp3("a song"));
        QVERIFY2(whole.disposition.contains("filename*=UTF-8''%E6%99%B4%E5%A4%A9.mp3"),
                 whole.disposition.constData());
        const Answer part = get(found[0].url, "bytes=4-5");
        QCOMPARE(part.status, 206);
        QCOMPARE(part.body, QByteArray("a "));
        for (const char *path : {"/mymusic/999999.mp3", "/mymusic/../notes.txt",
                                 "/mymusic/%2e%2e/notes.txt", "/mymusic/notes.txt"})
            QCOMPARE(get(http.url(QString::fromLatin1(path))).status, 404);
    }

    // A link in a folder that others may write to leads only where the folder's owner could
    // have put a file: inside the folders, or to a folder or a song of the server's own user.
    // What is listed is served only when it begins as audio does.
    void linksLeadOnlyWhereTheFoldersOwnerCouldPutAFile_data() {
        QTest::addColumn<QString>("target"); // below the test's folder
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("served");
        QTest::newRow("a private file outside the folders") << "outside/id_rsa" << false << false;
        QTest::newRow("a song of the server's user outside") << "outside/歌.mp3" << true << true;
        QTest::newRow("a folder of the server's user outside") << "outside" << true << true;
        QTest::newRow("a song of another user outside") << "other/歌.mp3" << false << false;
        QTest::newRow("a folder of another user outside") << "other" << false << false;
        QTest::newRow("a file inside the folders") << "music/sub/notes.mp3" << true << false;
        QTest::newRow("a song inside the folders") << "music/sub/歌.mp3" << true << true;
    }
    void linksLeadOnlyWhereTheFoldersOwnerCouldPutAFile() {
        QFETCH(QString, target);
        QFETCH(bool, listed);
        QFETCH(bool, served);
        if (target.startsWith("other") && ::geteuid() != 0)
            QSKIP("giving a file to another user takes root");
        QTemporaryDir base;
        const QDir dir(base.path());
        QVERIFY(dir.mkpath("music/sub") && dir.mkpath("outside") && dir.mkpath("other"));
        write(QFile::encodeName(dir.filePath("outside/id_rsa")),
              "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n");
        for (const char *song : {"outside/歌.mp3", "other/歌.mp3", "music/sub/歌.mp3"})
            write(QFile::encodeName(dir.filePath(song)), mp3(song));
        write(QFile::encodeName(dir.filePath("music/sub/notes.mp3")), "plain notes");
        if (::geteuid() == 0)
            for (const char *other : {"other", "other/歌.mp3"})
                QCOMPARE(::chown(QFile::encodeName(dir.filePath(other)).constData(), 65534, 65534),
                         0);
        const bool folder = QFileInfo(dir.filePath(target)).isDir();
        const QString link = dir.filePath(folder ? "music/linked" : "music/linked.mp3");
        QVERIFY(QFile::link(dir.filePath(target), link));
        const QString song = folder ? link + "/歌.mp3" : link;
        const std::string music = dir.filePath("music").toStdString();
        bool found = false;
        for (const OwnMusic::Track &t : OwnMusic::Scan({music}))
            found = found || QString::fromStdString(t.file) == song;
        QCOMPARE(found, listed);
        auto library = std::make_shared<OwnMusic::Library>(
            std::vector<std::string>{music}, std::vector<EngineStandIn::Song>{}, "/mymusic");
        TestHttpServer server;
        OwnMusic::Serve(server.server, library, "/mymusic");
        server.start();
        const Answer a = get(server.url(
            "/mymusic/" + QString::fromStdString(OwnMusic::Id(song.toStdString())) + ".mp3"));
        QCOMPARE(a.status, served ? 200 : 404);
        if (served)
            QVERIFY(a.body.startsWith(mp3({})));
    }

    // What is served is the very file the scan found, as audio: a link turned elsewhere since
    // (to a private file, or to another song just as long) or a song whose bytes became
    // something else answers 404.
    void onlyTheFileFoundIsServedAsAudio_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("a link turned to a private file") << "private";
        QTest::newRow("a link turned to another song as long") << "other song";
        QTest::newRow("a song rewritten as text in place") << "text";
    }
    void onlyTheFileFoundIsServedAsAudio() {
        QFETCH(QString, change);
        QTemporaryDir base;
        const QDir dir(base.path());
        QVERIFY(dir.mkpath("music") && dir.mkpath("outside"));
        const QByteArray secret = "-----BEGIN OPENSSH PRIVATE KEY-----\nsecret";
        write(QFile::encodeName(dir.filePath("outside/id_rsa")), secret);
        const QByteArray song = mp3(QByteArray(secret.size() - 4, 'a'));
        write(QFile::encodeName(dir.filePath("outside/a.mp3")), song);
        write(QFile::encodeName(dir.filePath("outside/b.mp3")),
              mp3(QByteArray(song.size() - 4, 'b')));
        write(QFile::encodeName(dir.filePath("music/own.mp3")), song);
        const QString link = dir.filePath("music/linked.mp3");
        QVERIFY(QFile::link(dir.filePath("outside/a.mp3"), link));
        const std::string music = dir.filePath("music").toStdString();
        // Not watched: only the check at serving stands between the change and the answer.
        auto library = std::make_shared<OwnMusic::Library>(
            std::vector<std::string>{music}, std::vector<EngineStandIn::Song>{}, "/mymusic");
        TestHttpServer server;
        OwnMusic::Serve(server.server, library, "/mymusic");
        server.start();
        const QString file = change == "text" ? dir.filePath("music/own.mp3") : link;
        const QString url = server.url(
            "/mymusic/" + QString::fromStdString(OwnMusic::Id(file.toStdString())) + ".mp3");
        QCOMPARE(get(url).body, song);
        if (change == "text") {
            write(QFile::encodeName(file), QByteArray(song.size(), 't'));
        } else {
            const QString turned = dir.filePath("music/turned");
            QVERIFY(QFile::link(
                dir.filePath(change == "private" ? "outside/id_rsa" : "outside/b.mp3"), turned));
            QCOMPARE(::rename(QFile::encodeName(turned).constData(),
                              QFile::encodeName(link).constData()),
                     0);
        }
        const Answer after = get(url);
        QCOMPARE(after.status, 404);
        QVERIFY(!after.body.contains("secret") && !after.body.contains("bbbb"));
    }

    // Audio is told by its first bytes, in every format the player plays; a private key, text,
    // a program or a document is not audio whatever its name.
    void audioIsToldByItsFirstBytes_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("audio");
        QTest::newRow("MP3 frame") << mp3("x") << true;
        QTest::newRow("ID3v2 tag") << QByteArray("ID3\x04\x00\x00\x00\x00\x01\x00", 10) << true;
        QTest::newRow("AAC in ADTS") << QByteArray("\xff\xf1\x50\x80", 4) << true;
        QTest::newRow("MP4") << QByteArray("\0\0\0\x20"
                                           "ftypM4A ",
                                           12)
                             << true;
        QTest::newRow("FLAC") << QByteArray("fLaC\0\0\0\x22") << true;
        QTest::newRow("Ogg") << QByteArray("OggS\0\x02") << true;
        QTest::newRow("ASF") << QByteArray("\x30\x26\xb2\x75\x8e\x66\xcf\x11\xa6\xd9\x00\xaa"
                                           "\x00\x62\xce\x6c",
                                           16)
                             << true;
        QTest::newRow("WAV") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << true;
        QTest::newRow("AIFF") << QByteArray("FORM\0\0\0\x24"
                                            "AIFFCOMM",
                                            16)
                              << true;
        QTest::newRow("APE") << QByteArray("MAC \x96\x0f") << true;
        QTest::newRow("WavPack") << QByteArray("wvpk") << true;
        QTest::newRow("Musepack") << QByteArray("MPCK") << true;
        QTest::newRow("TTA") << QByteArray("TTA1") << true;
        QTest::newRow("DSF") << QByteArray("DSD \x1c") << true;
        QTest::newRow("DSDIFF") << QByteArray("FRM8") << true;
        QTest::newRow("Matroska") << QByteArray("\x1a\x45\xdf\xa3") << true;
        QTest::newRow("TAK") << QByteArray("tBaK") << true;
        QTest::newRow("RealMedia") << QByteArray(".RMF\0\0\0\x12", 8) << true;
        QTest::newRow("RealAudio") << QByteArray(".ra\xfd\0\x04", 6) << true;
        QTest::newRow("a private key")
            << QByteArray("-----BEGIN OPENSSH PRIVATE KEY-----") << false;
        QTest::newRow("text") << QByteArray("plain notes") << false;
        QTest::newRow("a program") << QByteArray("\x7f"
                                                 "ELF\x02\x01\x01")
                                   << false;
        QTest::newRow("a document") << QByteArray("%PDF-1.7") << false;
        QTest::newRow("a RIFF that is no WAV") << QByteArray("RIFF\x24\0\0\0AVI LIST", 16) << false;
        QTest::newRow("zeros") << QByteArray(16, '\0') << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void audioIsToldByItsFirstBytes() {
        QFETCH(QByteArray, head);
        QFETCH(bool, audio);
        QCOMPARE(
            AudioFiles::LooksLikeAudio(reinterpret_cast<const unsigned char *>(head.constData()),
                                       size_t(head.size())),
            audio);
    }

    // TagLib walks MP4 atoms and ID3v2 chapter frames by recursion, without a limit: a file
    // made to nest deep is never given to it, wherever the nesting hides; files as real ones
    // nest are.
    void filesNestedDeepAreNotGivenToTheTagReader_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("safe");
        const QByteArray frames = mp3(QByteArray(413, '\0')).repeated(4);
        QTest::newRow("M4A: moov 60,000 deep") << nestedMoov(60000) << ".m4a" << false;
        QTest::newRow("the same named as another format") << nestedMoov(60000) << ".ogg" << false;
        QTest::newRow("M4A: moov 8 deep") << nestedMoov(8) << ".m4a" << true;
        QTest::newRow("M4A: a child larger than its parent")
            << atom("ftyp", "M4A \0\0\0\0") +
                   atom("moov", atom("udta", QByteArray(8, 'x'))).left(20) + QByteArray(64, 'x')
            << ".m4a" << false;
        QTest::newRow("M4A: meta as a full atom and not")
            << atom("ftyp", "M4A \0\0\0\0") +
                   atom("moov", atom("udta", atom("meta", QByteArray(4, '\0') +
                                                              atom("hdlr", QByteArray(8, '\0')) +
                                                              atom("ilst", {})) +
                                                 atom("meta", atom("hdlr", QByteArray(8, '\0')))))
            << ".m4a" << true;
        QTest::newRow("MP3: chapters 20,000 deep")
            << id3Tag(nestedChapters(20000)) + frames << ".mp3" << false;
        QTest::newRow("MP3: chapters of a podcast")
            << id3Tag(nestedChapters(2) + nestedChapters(2) + nestedChapters(2)) + frames << ".mp3"
            << true;
        QTest::newRow("MP3: a compressed chapter")
            << id3Tag(nestedChapters(2, true)) + frames << ".mp3" << false;
        QTest::newRow("MP3: chapters 20,000 deep after junk")
            << QByteArray(100, 'j') + id3Tag(nestedChapters(20000)) + frames << ".mp3" << false;
        QTest::newRow("MP3: a frame, then what is no tag")
            << frames + id3Tag(nestedChapters(20000)) << ".mp3" << true;
        QTest::newRow("FLAC: chapters 20,000 deep before it")
            << id3Tag(nestedChapters(20000)) + "fLaC" + QByteArray(64, '\0') << ".flac" << false;
        const QByteArray nestedTag = id3Tag(nestedChapters(20000));
        QByteArray wave = "WAVE" + QByteArray("fmt \x10\0\0\0", 8) + QByteArray(16, '\0') + "id3 " +
                          QByteArray(4, '\0') + nestedTag;
        qToLittleEndian<quint32>(quint32(nestedTag.size()), wave.data() + 4 + 8 + 16 + 4);
        QByteArray riff = "RIFF" + QByteArray(4, '\0') + wave;
        qToLittleEndian<quint32>(quint32(wave.size()), riff.data() + 4);
        QTest::newRow("WAV: chapters 20,000 deep in its ID3 chunk") << riff << ".wav" << false;
    }
    void filesNestedDeepAreNotGivenToTheTagReader() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        QFETCH(bool, safe);
        const AudioFiles::ReadAt read = [&bytes](std::uint64_t offset, unsigned char *to,
                                                 size_t size) -> size_t {
            if (offset >= std::uint64_t(bytes.size()))
                return 0;
            const size_t n = std::min<size_t>(size, size_t(bytes.size()) - size_t(offset));
            std::memcpy(to, bytes.constData() + offset, n);
            return n;
        };
        QCOMPARE(
            AudioFiles::TagsSafeToRead(read, std::uint64_t(bytes.size()), extension.toStdString()),
            safe);
    }

    // A song copied in is found within seconds, under an address that stays its own; a
    // deleted one is gone from the results and its address answers 404.
    void theFoldersAreFollowedWhileTheServerRuns() {
        QVERIFY(QDir(music.path()).mkpath("新专辑"));
        write(QFile::encodeName(music.filePath("新专辑/后来.mp3")), mp3("copied in"));
        QTRY_COMPARE_WITH_TIMEOUT(search("后来", true).size(), 1, 5000);
        const QString url = search("后来", true)[0].url;
        QCOMPARE(get(url).body, mp3("copied in"));
        QVERIFY(QFile::remove(music.filePath("新专辑/后来.mp3")));
        QTRY_COMPARE_WITH_TIMEOUT(search("后来", true).size(), 0, 5000);
        QCOMPARE(get(url).status, 404);
        // The other songs keep their addresses through the change.
        QCOMPARE(get(search("叶惠美/晴天", true)[0].url).body, mp3("a song"));
    }

    // A long file is read only as far as a range asks: the server's memory stays flat.
    void aRangeOfAHugeFileReadsOnlyThatRange() {
        QTemporaryDir big;
        const QString path = big.filePath("big.flac");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(400LL << 20)); // sparse: 400 MB that take no room
        f.write("fLaC");
        f.seek((400LL << 20) - 4);
        f.write("tail");
        f.close();
        TestHttpServer server;
        QVERIFY(DemoServer::ServeEverything(server.server, TONAPLY_DEMO_DATA,
                                            {big.path().toStdString()}) > 0);
        server.start();
        const QString id = QString::fromStdString(OwnMusic::Id(path.toStdString()));
        const Answer a = get(server.url("/mymusic/" + id + ".mp3"), "bytes=419430396-");
        QCOMPARE(a.status, 206);
        QCOMPARE(a.body, QByteArray("tail"));
    }

    // Real files of every format the player plays, made by FFmpeg with their tags: each read
    // by TagLib, in UTF-8 as those formats keep it.
    void theTagsOfEveryFormatAreRead_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("codec");
        QTest::newRow("FLAC") << "a.flac" << QStringList{"-c:a", "flac"};
        QTest::newRow("Ogg Vorbis") << "a.ogg" << QStringList{"-c:a", "libvorbis"};
        QTest::newRow("Opus") << "a.opus" << QStringList{"-c:a", "libopus"};
        QTest::newRow("M4A (AAC)") << "a.m4a" << QStringList{"-c:a", "aac"};
        QTest::newRow("WMA") << "a.wma" << QStringList{"-c:a", "wmav2"};
        QTest::newRow("WAV") << "a.wav" << QStringList{"-c:a", "pcm_s16le"};
        QTest::newRow("MP3, ID3v2.4")
            << "a.mp3" << QStringList{"-c:a", "libmp3lame", "-id3v2_version", "4"};
    }
    void theTagsOfEveryFormatAreRead() {
        QFETCH(QString, file);
        QFETCH(QStringList, codec);
        const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        if (ffmpeg.isEmpty())
            QSKIP("ffmpeg is not installed");
        QTemporaryDir folder;
        QProcess make;
        make.start(ffmpeg, QStringList{"-v", "error", "-f", "lavfi", "-i",
                                       "anullsrc=r=48000:cl=mono", "-t", "0.3"} +
                               codec +
                               QStringList{"-metadata", "title=晴天", "-metadata", "artist=周杰伦",
                                           "-metadata", "album=叶惠美 & Co", "-y", "--",
                                           folder.filePath(file)});
        QVERIFY(make.waitForFinished(30000));
        if (make.exitCode() != 0)
            QSKIP(qPrintable("ffmpeg cannot write this format: " + make.readAllStandardError()));
        const std::vector<OwnMusic::Track> tracks = OwnMusic::Scan({folder.path().toStdString()});
        QCOMPARE(tracks.size(), size_t(1));
        QCOMPARE(QString::fromStdString(tracks[0].tags.title), QStringLiteral("晴天"));
        QCOMPARE(QString::fromStdString(tracks[0].tags.artist), QStringLiteral("周杰伦"));
        QCOMPARE(QString::fromStdString(tracks[0].tags.album), QStringLiteral("叶惠美 & Co"));
        QCOMPARE(QString::fromStdString(OwnMusic::ListedName(tracks[0])),
                 QStringLiteral("晴天 - 周杰伦"));
    }

    // What a real collection holds beside its songs: a folder of 100,000 entries (covers,
    // lyrics, a thousand songs), a pipe named like a song that would block whoever reads it,
    // a file TagLib cannot make sense of. The songs are all found, the pipe never opened, the
    // broken file listed by its name.
    void oddFilesAndCrowdedFolders() {
        QTemporaryDir folder;
        const QByteArray root = QFile::encodeName(folder.path());
        for (int i = 0; i < 100000; ++i) {
            const QByteArray name = root + "/" + QByteArray::number(i) +
                                    (i % 100 == 0 ? ".mp3"
                                     : i % 2      ? ".jpg"
                                                  : ".lrc");
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "x", 1), ssize_t(1));
            ::close(fd);
        }
        QCOMPARE(::mkfifo((root + "/管道.mp3").constData(), 0644), 0);
        write(root + "/坏.flac", QByteArray("fLaC") + QByteArray(5000, '\xff'));
        const std::vector<OwnMusic::Track> tracks = OwnMusic::Scan({folder.path().toStdString()});
        QCOMPARE(tracks.size(), size_t(1001));
        const auto broken =
            std::find_if(tracks.begin(), tracks.end(),
                         [](const OwnMusic::Track &t) { return OwnMusic::NameOf(t) == "坏"; });
        QVERIFY(broken != tracks.end());
        QCOMPARE(OwnMusic::ListedName(*broken), std::string("坏"));
    }

    // A song cut short while it is being sent (rewritten by a tag editor, say): the answer
    // ends where the file now ends, and the server goes on serving.
    void aFileCutShortWhileSentEndsItsAnswer() {
        QTemporaryDir folder;
        // RealMedia: no tags to read in 64 MB of nothing.
        const QString path = folder.filePath("长.rm");
        // Larger than what the sockets between server and reader can hold (sparse: no room).
        const qint64 size = 64LL << 20;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(size));
        f.write(".RMF");
        f.close();
        TestHttpServer server;
        QVERIFY(DemoServer::ServeEverything(server.server, TONAPLY_DEMO_DATA,
                                            {folder.path().toStdString()}) > 0);
        server.start();
        const QByteArray id = QByteArray::fromStdString(OwnMusic::Id(path.toStdString()));
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(server.port()));
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        const QByteArray request = "GET /mymusic/" + id + ".rm HTTP/1.1\r\nHost: x\r\n\r\n";
        QCOMPARE(::write(fd, request.constData(), request.size()), ssize_t(request.size()));
        char buffer[64 * 1024];
        qint64 got = ::read(fd, buffer, sizeof buffer);
        QVERIFY(got > 0);
        QVERIFY(::truncate(QFile::encodeName(path).constData(), 1 << 20) == 0);
        // The reader is slow; the server ends the answer, it does not wait or send what is gone.
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            got += n;
        ::close(fd);
        QVERIFY2(got < size, qPrintable(QString::number(got)));
        const Answer again = get(server.url("/mymusic/" + QString::fromLatin1(id) + ".rm"));
        QCOMPARE(again.status, 200);
        QCOMPARE(again.body.size(), 1 << 20);
    }

    void foldersFromTheUserAndTheDesktop() {
        QCOMPARE(OwnMusic::ExpandHome("~/Music", "/home/u"), std::string("/home/u/Music"));
        QCOMPARE(OwnMusic::ExpandHome("~", "/home/u"), std::string("/home/u"));
        QCOMPARE(OwnMusic::ExpandHome("/a/~b", "/home/u"), std::string("/a/~b"));
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(".config/tonaply"));
        QVERIFY(QDir(home.path()).mkpath("我的 音乐"));
        const std::string h = home.path().toStdString();
        QFile dirs(home.filePath(".config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/我的 音乐\"\n");
        dirs.close();
        QCOMPARE(OwnMusic::DesktopMusicFolder(h, h + "/.config"), h + "/我的 音乐");
        QFile settings(home.filePath(".config/tonaply/server.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("# folders\nmusic=~/旧电脑 的 歌\r\n  music=/mnt/歌曲  \nother=1\n");
        settings.close();
        QCOMPARE(OwnMusic::FoldersFromSettings(h + "/.config/tonaply/server.conf", h),
                 (std::vector<std::string>{h + "/旧电脑 的 歌", "/mnt/歌曲"}));
    }

    // Names as the file system has them: UTF-8 stays (true Latin-1 names included, written as
    // UTF-8 by the desktop), anything that is not UTF-8 is GBK.
    void fileNamesInEveryEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("UTF-8 Chinese") << QByteArray("晴天") << "晴天";
        QTest::newRow("UTF-8 Latin") << QByteArray("Beyonc\xc3\xa9") << "Beyoncé";
        QTest::newRow("GBK") << gbk("张学友 - 吻别") << "张学友 - 吻别";
        // C4 AA, its first character, is UTF-8 too ("Ī"): the whole name decides.
        QTest::newRow("GBK that starts like UTF-8") << gbk("莫文蔚") << "莫文蔚";
        // ED A0 would begin a surrogate in UTF-8: read as GBK it is 頎 (the lone 80 goes).
        QTest::newRow("a UTF-8 surrogate is not UTF-8")
            << QByteArray("\xed\xa0\x80") << QString(QChar(0x980e));
    }
    void fileNamesInEveryEncoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(OwnMusic::NameText(bytes.toStdString())), name);
    }

    // 8-bit tag text: UTF-8 where it is valid UTF-8, GBK where it is made of GBK pairs,
    // Latin-1 where an accented letter stands alone or before a plain one.
    void eightBitTagText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("GBK") << gbk("周杰伦") << "周杰伦";
        QTest::newRow("GBK among ASCII") << gbk("Jay 周杰伦 2003") << "Jay 周杰伦 2003";
        QTest::newRow("GBK beyond GB2312") << gbk("陶喆") << "陶喆";
        QTest::newRow("Latin-1 at the end") << QByteArray("Beyonc\xe9") << "Beyoncé";
        QTest::newRow("Latin-1 before letters") << QByteArray("M\xf6tley Cr\xfc"
                                                              "e")
                                                << "Mötley Crüe";
        QTest::newRow("Latin-1 before a space") << QByteArray("Caf\xe9 del Mar") << "Café del Mar";
        QTest::newRow("guillemets") << QByteArray("\xabHello\xbb") << "«Hello»";
        QTest::newRow("ASCII") << QByteArray("Halo") << "Halo";
        QTest::newRow("UTF-8 where Latin-1 is due")
            << QByteArray("周杰伦 Beyoncé") << "周杰伦 Beyoncé";
    }
    void eightBitTagText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(SongText::EightBitText(bytes.toStdString())), text);
    }

    // A word is found wherever it stands, whatever bytes repeat before it; the pass over the
    // songs by byte pairs never loses one, and a song of unknown pairs is read through.
    void aWordIsFoundWhereverItStands_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("found");
        QTest::newRow("at the start") << "周杰伦 / 晴天"
                                      << "周杰伦" << true;
        QTest::newRow("at the end") << "晴天 / 周杰伦"
                                    << "周杰伦" << true;
        QTest::newRow("after false starts") << "aaab"
                                            << "aab" << true;
        QTest::newRow("the last byte alone") << "杰仑 伦"
                                             << "杰伦" << false;
        QTest::newRow("longer than the text") << "伦"
                                              << "周杰伦" << false;
        QTest::newRow("one byte") << "moon"
                                  << "n" << true;
        QTest::newRow("the whole text") << "晴天"
                                        << "晴天" << true;
    }
    void aWordIsFoundWhereverItStands() {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(bool, found);
        const std::string t = text.toStdString(), w = word.toStdString();
        QCOMPARE(EngineStandIn::Contains(t, w), found);
        const std::vector<EngineStandIn::Song> songs{
            EngineStandIn::MakeSong("marked", t, "/a.mp3", true),
            EngineStandIn::Song{"unmarked", t, "/b.mp3", true}};
        QCOMPARE(EngineStandIn::Match(songs, w, true).size(), found ? 2u : 0u);
    }
};

QTEST_GUILESS_MAIN(TestOwnMusic)
#include "tst_own_music.moc"
