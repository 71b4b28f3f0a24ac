#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

// A stand-in for the two web music search engines, answering from a catalogue of audio
// files: result pages in GBK, in each engine's own shape and paging, with the kind of noise
// real result pages carried (bold keywords, extra attributes, single quotes, script calls,
// links to blocked sites, short addresses, ftp and 61.x mirrors).
namespace EngineStandIn {

struct Song {
    std::string title;      // the file name without its extension (UTF-8)
    std::string searchable; // what it is found by, Latin letters in lower case
    std::string path;       // URL path on this server, percent-encoded
    bool mp3 = false;       // otherwise RealMedia
    // How much of the searchable text is title and singer: a song found by them comes before
    // one found only by its album or path. 0: the searchable text is all there is.
    unsigned primaryLength = 0;
    // Which pairs of neighbouring bytes the searchable text has, hashed to 256 bits: a word
    // with a pair the song lacks is not in its text, and most songs are passed over on that
    // alone. All zero: not known, the text is read.
    std::array<std::uint64_t, 4> pairs{};
};
// A song with its pairs marked.
Song MakeSong(std::string title, std::string searchable, std::string path, bool mp3,
              unsigned primaryLength = 0);
// The pairs of neighbouring bytes of text, as in Song::pairs.
std::array<std::uint64_t, 4> PairsOf(std::string_view text);

// Audio files found below folder, served under urlPrefix (for example "/music").
std::vector<Song> Scan(const std::string &folder, const std::string &urlPrefix);

// The songs of a catalogue file (UTF-8, one "singer/title.ext" a line) that have no file of
// their own: served under urlPrefix by ServeCatalogueClips.
std::vector<Song> ReadCatalogue(const std::string &file, const std::string &urlPrefix);
// Answers every path below urlPrefix with one of the demo clips of mediaFolder (song1.mp3 …
// for .mp3 names, song1.rm … for the others), the same clip for the same path.
void ServeCatalogueClips(httplib::Server &server, const std::string &urlPrefix,
                         const std::string &mediaFolder);

// Text as the search compares it: Latin letters in lower case, full-width ASCII as ASCII.
std::string Folded(const std::string &utf8);
// Whether word is in text.
bool Contains(std::string_view text, std::string_view word);
// The songs matching a keyword (UTF-8): every word of it (words part at spaces, the
// ideographic space too) is in the song's searchable text, compared Folded. No song matches a
// keyword of no words.
std::vector<const Song *> Match(const std::vector<Song> &songs, const std::string &keyword,
                                bool mp3);

// Result pages, GBK bytes. host is "127.0.0.1:port" as the client addressed the server.
std::string EngineIPage(const std::vector<Song> &songs, const std::string &keyword, bool mp3,
                        int offset, const std::string &host);
std::string EngineIIPage(const std::vector<Song> &songs, const std::string &keyword, bool mp3,
                         int page, const std::string &host);
// The same from the songs already matched.
std::string EngineIPage(const std::vector<const Song *> &hits, const std::string &keyword, bool mp3,
                        int offset, const std::string &host);
std::string EngineIIPage(const std::vector<const Song *> &hits, const std::string &keyword,
                         bool mp3, int page, const std::string &host);

// A lyrics search page, GBK bytes: the first matching song whose title names one of
// lyricsFolder's own files, "<title>.txt" (UTF-8), else the matching songs without lyrics,
// else a page saying nothing was found.
std::string LyricsPage(const std::vector<Song> &songs, const std::string &keyword,
                       const std::string &lyricsFolder);

// Where the engines take their songs from at each request: the list may change while the
// server runs.
using SongSource = std::function<std::shared_ptr<const std::vector<Song>>()>;

// The songs a keyword matched, kept for the pages that follow: a search asks page after page
// for the same keyword, and matching runs over every song. Bound by memory: the entries are
// of one song list, the latest searched (a search in a new list drops the others' at once,
// and a list is never kept alive here), and their hit lists stay within a budget of bytes,
// the least recently asked for dropped first (the newest is kept even when larger alone).
class MatchCache {
public:
    using Hits = std::vector<const Song *>;
    static constexpr size_t DefaultBudget = 4 << 20;
    explicit MatchCache(size_t budgetBytes = DefaultBudget);
    // The songs matching keyword in songs, pointing into them: used while songs is held.
    std::shared_ptr<const Hits> hits(const std::shared_ptr<const std::vector<Song>> &songs,
                                     const std::string &keyword, bool mp3);
    // What the entries cost, about.
    size_t bytes() const;

private:
    struct Entry {
        std::string keyword;
        bool mp3;
        std::shared_ptr<const Hits> hits;
        size_t bytes;
    };
    const size_t budget_;
    mutable std::mutex mutex_;
    std::weak_ptr<const std::vector<Song>> list_;
    std::list<Entry> entries_;
    size_t bytes_ = 0;
};

// Answers /search (engine I) and /zsmp3 (engine II) from the songs, and the lyrics search
// (/m) from lyricsFolder.
void Serve(httplib::Server &server, SongSource songs, const std::string &lyricsFolder = {});
void Serve(httplib::Server &server, std::vector<Song> songs, const std::string &lyricsFolder = {});

// The bytes with every one but letters, digits and those of alsoKept as a percent escape.
std::string PercentEncoded(const std::string &bytes, const char *alsoKept);

// GBK (GB18030) bytes to UTF-8 and back; bytes that do not convert are dropped.
std::string GbkToUtf8(const std::string &gbk);
std::string Utf8ToGbk(const std::string &utf8);

} // namespace EngineStandIn
