// What the Flash gallery does, without a window: the catalogue it lists, what plays, what a
// download is named, and an update of the catalogue.
#include "fakes/fake_session.h"
#include "flash/flash_catalogue.h"
#include "flash/flash_commands.h"
#include "flash/flash_gallery.h"
#include "lists/song_list.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>

namespace {
const QString Data = QStringLiteral("http://data.example/");

struct Gallery {
    FakeSession fakes;
    SongList list;
    std::unique_ptr<FlashGallery> gallery;

    // With the local catalogue files there (the games file holding these bytes), so nothing
    // is fetched at load.
    explicit Gallery(const QByteArray &games) {
        Session &session = fakes.make(Data);
        gallery = std::make_unique<FlashGallery>(list, session);
        QDir().mkpath(gallery->folder());
        for (const QString &file : FlashCatalogue::FetchOrder()) {
            QFile f(QDir(gallery->folder()).filePath(file));
            f.open(QIODevice::WriteOnly);
            if (file == QStringLiteral("youxi.dh"))
                f.write(games);
        }
        QSignalSpy in(gallery.get(), &FlashGallery::catalogueIn);
        gallery->Load();
        if (in.isEmpty())
            in.wait();
        gallery->LoadCategory(
            FlashCatalogue::Categories().value(FlashCatalogue::FirstShownCategory).text);
        gallery->ChooseFirst();
    }
};

QByteArray gbk(const QString &text) {
    QStringEncoder encode("GB18030");
    return encode(text);
}
} // namespace

class TestFlashGallery : public QObject {
    Q_OBJECT
private slots:
    // The chosen animation plays, and is saved under its name without the list's arrow;
    // with nothing to choose, nothing plays and nothing is downloaded.
    void theChosenAnimationPlaysAndIsSavedUnderItsName_data() {
        QTest::addColumn<QByteArray>("games");
        QTest::addColumn<QString>("plays");
        QTest::addColumn<QString>("savedAs");
        QTest::newRow("gbk names") << gbk("猫和老鼠\r\nhttp://h/猫.swf\r\n") << "http://h/猫.swf"
                                   << "猫和老鼠";
        QTest::newRow("empty catalogue") << QByteArray() << ""
                                         << "";
        QTest::newRow("blank address") << QByteArray("a\r\n   \r\n") << ""
                                       << "a";
    }
    void theChosenAnimationPlaysAndIsSavedUnderItsName() {
        QFETCH(QByteArray, games);
        QFETCH(QString, plays);
        QFETCH(QString, savedAs);
        Gallery g(games);
        QVERIFY(g.gallery->hasCatalogue());
        QCOMPARE(g.gallery->movieToPlay(), plays);
        g.gallery->DownloadCurrent();
        const auto &asked = g.fakes.downloadDialog.asked;
        QCOMPARE(asked.isEmpty() ? QString() : asked[0].title, savedAs);
    }

    // An update asked for fetches every file again; the list is emptied for the new files and
    // the user told once that the catalogue is new.
    void anUpdateEmptiesTheListAndSaysSo() {
        Gallery g(gbk("甲\r\nhttp://h/甲.swf\r\n"));
        QVERIFY(g.list.count() > 0);
        QSignalSpy updated(g.gallery.get(), &FlashGallery::updated);
        g.gallery->Update();
        QVERIFY(g.gallery->isUpdating());
        FakeTransfer *t = g.fakes.network.last();
        QTRY_COMPARE(t->pending, Data + "flash/guanggao.dh");
        t->answer("a.swf");
        for (const QString &file : FlashCatalogue::FetchOrder())
            t->answer(file + QStringLiteral("\r\nhttp://h/x.swf\r\n"));
        QTRY_COMPARE(updated.size(), 1);
        QCOMPARE(updated[0][0].toBool(), true);
        QCOMPARE(g.list.count(), 0);
        QCOMPARE(g.fakes.dialogs.messages.size(), 1);
        QCOMPARE(g.fakes.dialogs.messages[0].text, FlashCommands::TextUpdated);
    }
};

QTEST_GUILESS_MAIN(TestFlashGallery)
#include "tst_flash_gallery.moc"
