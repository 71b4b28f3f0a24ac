/*
 * Describes the Flash window's category files and turns their text into list entries. Categories
 * pairs each shown category name with its file, and FetchOrder lists the same ten files in the
 * order they are fetched, with the marker file first. AppendCategory adds a whole file's entries
 * at once and leaves the selection marks as SelectLastEntry would after adding them one by one.
 * StoredText and ServerAnswered normalise and test a fetched text.
 */
#include "flash/flash_catalogue.h"

#include "lists/song_list.h"
#include "shell/spaces.h"
#include "shell/text_lines.h"

#include <QDir>

namespace FlashCatalogue {

const QList<Category> &Categories() {
    static const QList<Category> categories{
        {QStringLiteral("精彩动漫-广告类"), QStringLiteral("guanggao.dh")},
        {QStringLiteral("精彩动漫-游戏类"), QStringLiteral("youxi.dh")},
        {QStringLiteral("精彩动漫-短片类"), QStringLiteral("duanpian.dh")},
        {QStringLiteral("精彩动漫-搞笑类"), QStringLiteral("gaoxiao.dh")},
        {QStringLiteral("精彩动漫-成语类"), QStringLiteral("chengyu.dh")},
        {QStringLiteral("精彩动漫-卡通类"), QStringLiteral("katong.dh")},
        {QStringLiteral("精彩动漫-大陆歌手"), QStringLiteral("dalugeshou.dh")},
        {QStringLiteral("精彩动漫-港台歌手"), QStringLiteral("gangtaigeshou.dh")},
        {QStringLiteral("精彩动漫-国外歌手"), QStringLiteral("guowaigeshou.dh")},
        {QStringLiteral("精彩动漫-专辑类"), QStringLiteral("zhuanji.dh")},
    };
    return categories;
}

const QStringList &FetchOrder() {
    static const QStringList order{
        QStringLiteral("guanggao.dh"),      QStringLiteral("chengyu.dh"),
        QStringLiteral("dalugeshou.dh"),    QStringLiteral("duanpian.dh"),
        QStringLiteral("gangtaigeshou.dh"), QStringLiteral("gaoxiao.dh"),
        QStringLiteral("youxi.dh"),         QStringLiteral("guowaigeshou.dh"),
        QStringLiteral("katong.dh"),        QStringLiteral("zhuanji.dh")};
    return order;
}

QString MarkerFile() {
    return QStringLiteral("guanggao.dh");
}

QString FlashFolder(const QString &appFolder) {
    return QDir(appFolder).filePath(QStringLiteral("flash"));
}

QString ServerFileUrl(const QString &dataServerUrl, const QString &file) {
    return dataServerUrl + QStringLiteral("flash/") + file;
}

QString FileOf(const QString &categoryText) {
    // Exact match on the shown text; an unknown category gives an empty file name.
    for (const Category &c : Categories())
        if (c.text == categoryText)
            return c.file;
    return {};
}

QList<Song> Entries(const QString &fileText) {
    // Unlike the channel catalogues, no line end is added and a blank line does not stop the
    // reading.
    const QStringList lines = TextLines::Read(fileText);
    QList<Song> entries;
    for (qsizetype i = 0; i < lines.size() && entries.size() < SongList::MaxEntries; i += 2) {
        // Lines "A", "u", "B" give ("→A", "u") and ("→B", "→B"): a name without its URL repeats
        // with its arrow as the URL.
        const QString name = QStringLiteral("→") + lines.at(i);
        entries.append({name, i + 1 < lines.size() ? lines.at(i + 1) : name});
    }
    return entries;
}

void SelectLastEntry(SongList &list) {
    const int last = list.count() - 1;
    if (last < 0)
        return;
    // Only the entry just before the last loses its mark; marks further up stay.
    if (last > 0 && list.selectedCount() > 0 && list.isSelected(last - 1))
        list.setSelected(last - 1, false);
    list.setSelected(last, true);
    list.setCurrentEntry(last);
    list.makeVisible(last);
}

void AppendCategory(const QString &fileText, SongList &list) {
    // One step for the whole file; the marks end as entry-by-entry selection leaves them:
    // the entry that was last loses its mark, the newest has it.
    const int before = list.count();
    // append returns how many entries went in; with zero, the list and its marks are left
    // untouched.
    if (list.append(Entries(fileText)) == 0)
        return;
    // Only the entry that was last before the append is unmarked; earlier marks stay.
    if (before > 0 && list.isSelected(before - 1))
        list.setSelected(before - 1, false);
    const int last = list.count() - 1;
    list.setSelected(last, true);
    list.setCurrentEntry(last);
    list.makeVisible(last);
}

QString StoredText(const QString &fetched) {
    // "  x  " is stored as "x\r\n": the text ends with exactly one line end of its own.
    return Spaces::Trim(fetched) + QStringLiteral("\r\n");
}

bool ServerAnswered(const QString &fetched) {
    // ".swf" anywhere in the trimmed text, exact and case-sensitive, means the server sent a
    // category file.
    return Spaces::Trim(fetched).contains(QStringLiteral(".swf"), Qt::CaseSensitive);
}

} // namespace FlashCatalogue
