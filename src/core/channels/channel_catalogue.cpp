/*
 * Turns the channel windows' catalogue files into channel lists and answers questions about a
 * channel's address. DesignOf holds one fixed design per Kind, and FileUrl, IsCatalogue and
 * DisplayName read it. Entries and MetafileLines both read text through Lines, so they see the
 * same line ends.
 */
#include "channels/channel_catalogue.h"

#include "lists/song_list.h"
#include "shell/spaces.h"
#include "shell/text_lines.h"

namespace ChannelCatalogue {

const Design &DesignOf(Kind kind) {
    static const Design designs[] = {
        {Kind::Movie, QStringLiteral("在线宽带影院"), QStringLiteral("netmovie/file"), 1,
         QStringLiteral(".rm"), true},
        {Kind::Mtv, QStringLiteral("在线视频选放(MTV)"), QStringLiteral("netmtv/file"), 1,
         QStringLiteral(".rm"), true},
        {Kind::Tv, QStringLiteral("网络电视直播"), QStringLiteral("netradiotv/file"), 4,
         QStringLiteral(".asx"), false},
    };
    // The array is in enum order Movie, Mtv, Tv, and the cast index relies on that.
    return designs[static_cast<int>(kind)];
}

QString FileUrl(const QString &dataServerUrl, Kind kind, int n) {
    return dataServerUrl + DesignOf(kind).folder + QString::number(n) + QStringLiteral(".txt");
}

bool IsCatalogue(const QString &text, Kind kind) {
    return text.contains(DesignOf(kind).marker, Qt::CaseSensitive);
}

QStringList Lines(const QString &text) {
    // Read as a file holding the text and one line end more.
    return TextLines::Read(text + QStringLiteral("\r\n"));
}

QString DisplayName(Kind kind, int index, const QString &nameLine) {
    if (kind == Kind::Tv)
        return QLatin1Char('-') + nameLine;
    // Index 7 with name "A" gives "007-A"; the width is a minimum, so 1234 gives "1234-A".
    return QStringLiteral("%1-").arg(index, 3, 10, QLatin1Char('0')) + nameLine;
}

QList<Song> Entries(const QString &text, Kind kind) {
    const QStringList lines = Lines(text);
    QList<Song> entries;
    // Steps two lines at a time, name then URL, and stops at SongList::MaxEntries entries.
    for (qsizetype i = 0; i < lines.size() && entries.size() < SongList::MaxEntries; i += 2) {
        const QString &name = lines.at(i);
        if (Spaces::IsBlank(name))
            break;
        // Reading past the end leaves the line just read in place of the URL line.
        const QString &url = i + 1 < lines.size() ? lines.at(i + 1) : name;
        // The number is the count of entries kept so far, so numbering starts at 0 with no gaps.
        entries.append({DisplayName(kind, static_cast<int>(entries.size()), name), url});
    }
    return entries;
}

void LoadChannelList(const QString &text, SongList &list, Kind kind) {
    list.replaceAll(Entries(text, kind));
    // An empty catalogue leaves the list empty with no current or selected entry.
    if (list.count() > 0) {
        list.setCurrentEntry(0);
        list.setSelected(0, true);
    }
}

QString FilePart(const QString &url) {
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? url : url.mid(slash + 1);
}

bool PlaysEmbedded(const QString &url) {
    return FilePart(url).contains(QStringLiteral(".r"), Qt::CaseInsensitive);
}

QStringList MetafileLines(const QString &text) {
    QStringList handed;
    for (const QString &line : Lines(text)) {
        if (Spaces::IsBlank(line))
            break;
        handed << line;
    }
    return handed;
}

} // namespace ChannelCatalogue
