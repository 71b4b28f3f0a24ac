/*
 * Implements SongList as a Qt list model over a QList of Song rows, paired with its own
 * QItemSelectionModel that holds the marks and the current entry and is handed to views through
 * selectionModel(). Every way in passes names and URLs through OneLine and stops at MaxEntries.
 * Additions, removals and replacements are wrapped in the model's begin/end notifications so
 * attached views follow each change. Selection queries turn the selection model's ranges into
 * plain ascending row numbers.
 */
#include "lists/song_list.h"

#include <algorithm>

namespace {
// A name longer than this is shown cut: laying out megabytes of text in a list row would
// freeze the window. The entry itself keeps every character.
constexpr int MaxShownNameLength = 1024;
// Removing many scattered rows one run at a time costs the views and the selection model
// a pass each; past this many runs one reset is cheaper.
constexpr int MaxRunsRemovedSeparately = 64;
} // namespace

// The selection model is built over this model and parented to it, so it lives and dies with the
// list.
SongList::SongList(QObject *parent)
    : QAbstractListModel(parent), selection_(new QItemSelectionModel(this, this)) {}

int SongList::rowCount(const QModelIndex &parent) const {
    // A flat list: only the invisible root has rows, so views never look for children.
    return parent.isValid() ? 0 : count();
}

QVariant SongList::data(const QModelIndex &index, int role) const {
    // isValid rules out negative rows; the count check guards an index left over from before a
    // removal.
    if (!index.isValid() || index.row() >= count())
        return {};
    const Song &s = songs_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // Only the shown text is cut; EditRole below still gives every character, e.g. a
        // 5000-character name shows 1024 but edits as 5000.
        return s.name.size() > MaxShownNameLength ? s.name.left(MaxShownNameLength) : s.name;
    case Qt::EditRole:
        return s.name;
    case UrlRole:
        return s.url;
    default:
        return {};
    }
}

QString SongList::OneLine(QString text) {
    auto isBreak = [](QChar c) {
        const char16_t u = c.unicode();
        return u == '\r' || u == '\n' || u == 0x85 || u == 0x2028 || u == 0x2029;
    };
    // Text with no break is returned as it came, skipping both passes below.
    if (std::none_of(text.cbegin(), text.cend(), isBreak))
        return text;
    // The CR LF pair goes first so it becomes one space, not two: "a\r\nb" gives "a b".
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : text)
        if (isBreak(c))
            c = QLatin1Char(' ');
    return text;
}

namespace {
Song oneLine(Song song) {
    song.name = SongList::OneLine(std::move(song.name));
    song.url = SongList::OneLine(std::move(song.url));
    return song;
}

// Copies only the first n songs; callers pass n no larger than songs.size().
QList<Song> oneLine(const QList<Song> &songs, qsizetype n) {
    QList<Song> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(oneLine(songs[i]));
    return out;
}
} // namespace

bool SongList::append(const Song &song) {
    if (isFull())
        return false;
    beginInsertRows({}, count(), count());
    songs_.append(oneLine(song));
    endInsertRows();
    return true;
}

int SongList::append(const QList<Song> &songs) {
    // room is 0 when full, and then nothing is added. E.g. 32760 entries and 10 new songs: room 7,
    // the first 7 go in, 7 is returned.
    const int room = MaxEntries - count();
    const int n = std::min(room, static_cast<int>(songs.size()));
    if (n <= 0)
        return 0;
    beginInsertRows({}, count(), count() + n - 1);
    songs_.append(oneLine(songs, n));
    endInsertRows();
    return n;
}

void SongList::replaceAll(const QList<Song> &songs) {
    beginResetModel();
    // Songs past MaxEntries are dropped, not kept back.
    songs_ = oneLine(songs, std::min<qsizetype>(songs.size(), MaxEntries));
    endResetModel();
    selection_->clear();
}

void SongList::removeEntries(QList<int> rows) {
    // Sorted, deduplicated and trimmed to valid rows before runs are built: {5,3,3,9,-1} with 8
    // entries gives {3,5}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(
        std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= count(); }),
        rows.end());
    if (rows.isEmpty())
        return;

    // Contiguous runs, last first, so earlier indexes stay valid.
    QList<std::pair<int, int>> runs;
    // Consecutive rows join one run: {2,3,4,7} gives (2,4) and (7,7).
    for (int r : rows) {
        if (!runs.isEmpty() && runs.last().second + 1 == r)
            runs.last().second = r;
        else
            runs.append({r, r});
    }
    if (runs.size() <= MaxRunsRemovedSeparately) {
        for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
            beginRemoveRows({}, it->first, it->second);
            songs_.remove(it->first, it->second - it->first + 1);
            endRemoveRows();
        }
        return;
    }

    // Many runs: rebuild once, then put back the marks and focus of the entries that stay.
    const int oldCurrent = currentEntry();
    // Removal and mark flags are taken from the rows as they stand before the reset; only these
    // copies are used to put marks back.
    QList<bool> removed(count(), false);
    for (int r : rows)
        removed[r] = true;
    QList<bool> marked(count(), false);
    for (int r : selectedEntries())
        marked[r] = true;
    QList<bool> keptMarks;
    QList<Song> kept;
    int newCurrent = -1;
    kept.reserve(count() - rows.size());
    for (int i = 0; i < count(); ++i) {
        if (removed[i])
            continue;
        // The old current entry's new position: current 10 with rows 2 and 5 removed becomes 8. A
        // removed current leaves -1, and no focus is set.
        if (i == oldCurrent)
            newCurrent = static_cast<int>(kept.size());
        keptMarks.append(marked[i]);
        kept.append(songs_[i]);
    }
    beginResetModel();
    songs_ = std::move(kept);
    endResetModel();
    QItemSelection marks;
    for (int i = 0; i < keptMarks.size(); ++i)
        if (keptMarks[i])
            marks.select(index(i), index(i));
    if (!marks.isEmpty())
        selection_->select(marks, QItemSelectionModel::Select);
    if (newCurrent >= 0)
        setCurrentEntry(newCurrent);
}

void SongList::exchange(int i, int j) {
    if (i == j || i < 0 || j < 0 || i >= count() || j >= count())
        return;
    // Only contents move, so the views are told of every row from the lower index to the higher:
    // exchange(7, 2) reports rows 2 to 7.
    songs_.swapItemsAt(i, j);
    emit dataChanged(index(std::min(i, j)), index(std::max(i, j)));
}

bool SongList::isSelected(int i) const {
    return selection_->isSelected(index(i));
}

void SongList::setSelected(int i, bool selected) {
    if (i < 0 || i >= count())
        return;
    selection_->select(index(i),
                       selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void SongList::clearSelection() {
    selection_->clearSelection();
}

// Ranges may overlap or come in any order, hence the sort and deduplication.
QList<int> SongList::selectedEntries() const {
    QList<int> rows;
    for (const QItemSelectionRange &range : selection_->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.append(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Builds the whole row list just to count it.
int SongList::selectedCount() const {
    return static_cast<int>(selectedEntries().size());
}

int SongList::currentEntry() const {
    const QModelIndex c = selection_->currentIndex();
    return c.isValid() ? c.row() : -1;
}

void SongList::setCurrentEntry(int i) {
    // An out-of-range index clears the focus rather than being ignored; NoUpdate leaves the marks
    // as they are.
    if (i < 0 || i >= count())
        selection_->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    else
        selection_->setCurrentIndex(index(i), QItemSelectionModel::NoUpdate);
}
