/*
 * Keeps the server's track list and its search texts in an SQLite file, with a second table of
 * files the tag reader failed on. Save replaces every row of tracks inside one immediate
 * transaction, marks the file with Kind as its user_version, and trims the failed table against
 * the tracks just written. Load reads back only a file of this kind, in insertion order, and drops
 * everything if the read stops early. RecordFailed adds to the failed table and LoadFailed reads
 * it back; neither checks the kind. Every write goes through a Database handle whose busy timeout
 * lets concurrent servers queue.
 */
#include "music_index.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace MusicIndex {

namespace {
// How long, in milliseconds, a locked database is retried before a statement reports busy: 10000
// ms.
constexpr int BusyTimeoutMs = 10000;
// The kind of index this server writes; an index of another kind is read as none.
constexpr int Kind = 3;
// Column order matters: the 14 placeholders in Save's INSERT and the column indexes read in Load
// both follow it.
constexpr const char *Schema = "CREATE TABLE IF NOT EXISTS tracks ("
                               " file TEXT PRIMARY KEY, name TEXT, ext TEXT, display TEXT,"
                               " real_media INTEGER, title TEXT, artist TEXT, album TEXT,"
                               " size INTEGER, modified INTEGER, searchable TEXT,"
                               " primary_length INTEGER, device INTEGER, inode INTEGER)";
// The files the tag reader died on, kept whatever the kind of the tracks' table.
constexpr const char *FailedSchema = "CREATE TABLE IF NOT EXISTS failed ("
                                     " file TEXT PRIMARY KEY, size INTEGER, modified INTEGER,"
                                     " sure INTEGER)";

class Database {
public:
    // Opens read-write, creating the file only when create is set; on failure the handle is closed
    // and left null, so get() returning null is the failure signal and exec then returns false.
    explicit Database(const std::string &path, bool create) {
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        // Another server writing waits its turn instead of failing.
        sqlite3_busy_timeout(db_, BusyTimeoutMs);
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;
    sqlite3 *get() const { return db_; }
    bool exec(const char *sql) {
        return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    int kind() {
        sqlite3_stmt *s = nullptr;
        int kind = -1;
        if (db_ && sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            kind = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return kind;
    }

private:
    sqlite3 *db_ = nullptr;
};

// A NULL column comes back as an empty string, so a track saved without a song reads as empty
// searchable text.
std::string text(sqlite3_stmt *s, int column) {
    const unsigned char *t = sqlite3_column_text(s, column);
    return t ? reinterpret_cast<const char *>(t) : std::string();
}
} // namespace

// With home "/h" and an empty cacheHome, gives "/h/.cache/tonaply/music-index.sqlite".
std::string DefaultPath(const std::string &home, const std::string &cacheHome) {
    const std::string cache = cacheHome.empty() ? home + "/.cache" : cacheHome;
    return cache + "/tonaply/music-index.sqlite";
}

std::vector<OwnMusic::Track> Load(const std::string &path,
                                  std::vector<OwnMusic::SearchText> *texts) {
    std::vector<OwnMusic::Track> tracks;
    if (texts)
        texts->clear();
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return tracks;
    Database db(path, false);
    sqlite3_stmt *s = nullptr;
    // No database, a different kind, or no tracks table all give an empty list.
    if (!db.get() || db.kind() != Kind ||
        sqlite3_prepare_v2(db.get(),
                           "SELECT file, name, ext, display, real_media, title, artist, album,"
                           " size, modified, searchable, primary_length, device, inode"
                           " FROM tracks"
                           " ORDER BY rowid",
                           -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return tracks;
    }
    int step;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        OwnMusic::Track t;
        t.file = text(s, 0);
        t.realMedia = sqlite3_column_int(s, 4) != 0;
        t.tags = {text(s, 5), text(s, 6), text(s, 7)};
        t.size = sqlite3_column_int64(s, 8);
        t.modified = sqlite3_column_int64(s, 9);
        // Device and inode were stored as signed 64-bit values; casting back restores the same
        // bits.
        t.device = static_cast<std::uint64_t>(sqlite3_column_int64(s, 12));
        t.inode = static_cast<std::uint64_t>(sqlite3_column_int64(s, 13));
        tracks.push_back(std::move(t));
        if (texts)
            texts->push_back({text(s, 10), static_cast<unsigned>(sqlite3_column_int(s, 11))});
    }
    sqlite3_finalize(s);
    // Read only in part (damaged on the way): none of it is trusted.
    if (step != SQLITE_DONE) {
        tracks.clear();
        if (texts)
            texts->clear();
    }
    return tracks;
}

bool Save(const std::string &path, const std::vector<OwnMusic::Track> &tracks,
          const std::vector<EngineStandIn::Song> &songs) {
    std::error_code error;
    // A failure here is ignored; opening the database below then fails and Save returns false.
    fs::create_directories(fs::path(path).parent_path(), error);
    auto write = [&] {
        Database db(path, true);
        // IMMEDIATE takes the write lock before anything is read, so the kind check and the writes
        // see one consistent state.
        if (!db.exec("BEGIN IMMEDIATE"))
            return false;
        // An index of an older kind is made anew.
        if (db.kind() != Kind &&
            (!db.exec("DROP TABLE IF EXISTS tracks") ||
             !db.exec(("PRAGMA user_version = " + std::to_string(Kind)).c_str()))) {
            db.exec("ROLLBACK");
            return false;
        }
        if (!db.exec(Schema)) {
            db.exec("ROLLBACK");
            return false;
        }
        sqlite3_stmt *s = nullptr;
        // Every row is removed before inserting; because of OR REPLACE, a path that appears twice
        // keeps its last row.
        bool ok =
            db.exec("DELETE FROM tracks") &&
            sqlite3_prepare_v2(db.get(),
                               "INSERT OR REPLACE INTO tracks VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                               -1, &s, nullptr) == SQLITE_OK;
        for (size_t i = 0; ok && i < tracks.size(); ++i) {
            const OwnMusic::Track &t = tracks[i];
            // Name, extension and path shown are kept for whoever reads the index; the
            // server tells them from the file's path.
            const std::string name = OwnMusic::NameOf(t), ext = OwnMusic::ExtensionOf(t),
                              shown = OwnMusic::PathShownOf(t);
            // Text columns 1 to 8; slot 4 (column 5, real_media) is bound as an integer below.
            // SQLITE_STATIC holds because these strings outlive each step.
            const std::string *texts[] = {&t.file, &name,         &ext,           &shown,
                                          nullptr, &t.tags.title, &t.tags.artist, &t.tags.album};
            for (int c = 0; c < 8; ++c)
                if (texts[c])
                    sqlite3_bind_text(s, c + 1, texts[c]->c_str(),
                                      static_cast<int>(texts[c]->size()), SQLITE_STATIC);
            sqlite3_bind_int(s, 5, t.realMedia ? 1 : 0);
            sqlite3_bind_int64(s, 9, t.size);
            sqlite3_bind_int64(s, 10, t.modified);
            sqlite3_bind_int64(s, 13, static_cast<sqlite3_int64>(t.device));
            sqlite3_bind_int64(s, 14, static_cast<sqlite3_int64>(t.inode));
            // songs is taken as parallel to tracks; a track past its end gets NULL searchable text
            // and primary length 0.
            if (i < songs.size()) {
                sqlite3_bind_text(s, 11, songs[i].searchable.c_str(),
                                  static_cast<int>(songs[i].searchable.size()), SQLITE_STATIC);
                sqlite3_bind_int(s, 12, static_cast<int>(songs[i].primaryLength));
            } else {
                sqlite3_bind_null(s, 11);
                sqlite3_bind_int(s, 12, 0);
            }
            // reset keeps the bindings, but every one of the 14 columns is bound again on each
            // pass.
            ok = sqlite3_step(s) == SQLITE_DONE && sqlite3_reset(s) == SQLITE_OK;
        }
        sqlite3_finalize(s);
        // A complete list was read: a suspect was read again alone, and a failed file that
        // changed was read again, both without the reader dying.
        ok = ok && db.exec(FailedSchema) &&
             db.exec("DELETE FROM failed WHERE sure = 0 OR NOT EXISTS (SELECT 1 FROM tracks t"
                     " WHERE t.file = failed.file AND t.size = failed.size"
                     " AND t.modified = failed.modified)");
        if (!ok) {
            db.exec("ROLLBACK");
            return false;
        }
        return db.exec("COMMIT");
    };
    if (write())
        return true;
    // A file that is no database (damaged, or something else by that name) is replaced.
    if (Load(path).empty() && fs::remove(path, error))
        return write();
    return false;
}

bool RecordFailed(const std::string &path,
                  const std::vector<std::vector<ReadingMarks::Mark>> &left) {
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    Database db(path, true);
    sqlite3_stmt *s = nullptr;
    // After a failure at any step, ok stays false, no rows are written, and the transaction is
    // rolled back.
    bool ok = db.exec("BEGIN IMMEDIATE") && db.exec(FailedSchema) &&
              sqlite3_prepare_v2(db.get(), "INSERT OR REPLACE INTO failed VALUES (?,?,?,?)", -1, &s,
                                 nullptr) == SQLITE_OK;
    for (const std::vector<ReadingMarks::Mark> &marks : left) {
        for (const ReadingMarks::Mark &m : marks) {
            // This leaves the inner loop only; each later list then breaks on its first mark, so
            // nothing more is bound.
            if (!ok)
                break;
            sqlite3_bind_text(s, 1, m.file.c_str(), static_cast<int>(m.file.size()), SQLITE_STATIC);
            sqlite3_bind_int64(s, 2, m.size);
            sqlite3_bind_int64(s, 3, m.modified);
            // A list with one mark is a sure failure (1); with three marks, all three are suspects
            // (0).
            sqlite3_bind_int(s, 4, marks.size() == 1 ? 1 : 0);
            ok = sqlite3_step(s) == SQLITE_DONE && sqlite3_reset(s) == SQLITE_OK;
        }
    }
    sqlite3_finalize(s);
    if (!ok) {
        db.exec("ROLLBACK");
        return false;
    }
    return db.exec("COMMIT");
}

OwnMusic::FailedFiles LoadFailed(const std::string &path) {
    OwnMusic::FailedFiles failed;
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return failed;
    Database db(path, false);
    sqlite3_stmt *s = nullptr;
    // If there is no failed table, prepare fails and the map stays empty; the primary key keeps
    // each path to a single row.
    if (db.get() && sqlite3_prepare_v2(db.get(), "SELECT file, size, modified, sure FROM failed",
                                       -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW)
            failed[text(s, 0)] = {sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2),
                                  sqlite3_column_int(s, 3) != 0};
    sqlite3_finalize(s);
    return failed;
}

} // namespace MusicIndex
