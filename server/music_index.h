#pragma once

#include "own_music.h"

#include <string>
#include <vector>

// The household's songs kept on disk between runs (SQLite), so that a restart lists them at
// once and reads the tags only of files that changed meanwhile.
namespace MusicIndex {

// Where the index is kept: the per-user cache folder ($XDG_CACHE_HOME, else ~/.cache).
std::string DefaultPath(const std::string &home, const std::string &cacheHome);

// The tracks recorded, and in texts what each is found by; none when there is no index or it
// cannot be read (a damaged one, or one of an older kind, is read as none and replaced at the
// next save).
std::vector<OwnMusic::Track> Load(const std::string &path,
                                  std::vector<OwnMusic::SearchText> *texts = nullptr);

// Records the tracks in place of those recorded, with the songs made for them (one a track,
// in order), in one transaction: a server ended half way leaves the old index whole, and two
// servers on one index take turns. False when it could not be written.
// Files whose tags failed that are still there as they were are kept; files read fine since
// (those read again alone, and changed ones) are dropped.
bool Save(const std::string &path, const std::vector<OwnMusic::Track> &tracks,
          const std::vector<EngineStandIn::Song> &songs);

// Records the files a server had open in its tag reader when it died (one list a server): sure
// failures where it had one open, suspects where it had several. False when it could not.
bool RecordFailed(const std::string &path,
                  const std::vector<std::vector<ReadingMarks::Mark>> &left);
// Every file recorded as failed.
OwnMusic::FailedFiles LoadFailed(const std::string &path);

} // namespace MusicIndex
