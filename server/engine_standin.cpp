/*
 * Stands in for two music search engines and their lyrics search. Songs come from scanned folders
 * or a catalogue file as Song records: a title, folded searchable text, a URL path and a bitmap of
 * byte pairs. Serve registers /search, /zsmp3 and /m. Each request takes the current list from its
 * SongSource, gets the matches from a MatchCache that runs Match once per list, keyword and type,
 * and slices them into a page. Keywords arrive as GBK and are turned into UTF-8; every page is
 * built in UTF-8 and converted to GBK only at the end.
 */
#include "engine_standin.h"

#include "data_server.h"
#include "song_text.h"

#include <httplib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <map>

namespace fs = std::filesystem;

namespace EngineStandIn {

namespace {
// Engine I's offset is the 1-based number of the first song shown, so each page covers that song
// and the 19 after it.
constexpr int EngineIPageSize = 20;
// Engine I's offsets count songs, 20 a page, so its page size is fixed; engine II numbers its
// pages, so it answers with pages as large as the program reads at ease (1,000 results are
// about 250 KB): a singer's 13,000 songs come in 13 requests instead of 1,300.
constexpr int EngineIIPageSize = 1000;

std::string convert(const std::string &text, const char *from, const char *to) {
    // A descriptor that cannot be opened (an encoding iconv does not know) gives an empty result.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out;
    // The text is copied because iconv takes non-const input pointers.
    std::string in = text;
    char *inPtr = in.data();
    size_t inLeft = in.size();
    char buffer[4096];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // Output comes in chunks of at most 4096 bytes. E2BIG only means the chunk is full and the
        // loop goes on; any other error skips one input byte, so unconvertible bytes are dropped
        // and every pass makes progress.
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ++inPtr; // skip a byte that does not convert
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

// Only ASCII A–Z change. UTF-8 multibyte characters are all bytes of 0x80 and up and pass through
// untouched, so the length never changes.
std::string lowerLatin(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string percentEncode(const std::string &path) {
    // '/' is kept so the segments of a relative path stay separate in the URL.
    return PercentEncoded(path, "/-_.~");
}

std::string htmlText(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

// The title with the keyword in bold, as the engines highlighted it.
std::string highlighted(const std::string &title, const std::string &keyword) {
    // Lowering keeps the length, so the offset found in the lowered copy is the same offset in the
    // title. For "Hello World" and "WORLD", at is 6, giving "Hello <b>World</b>". Only the first
    // occurrence of the whole keyword is bolded.
    const std::string lower = lowerLatin(title);
    const std::string key = lowerLatin(keyword);
    const size_t at = key.empty() ? std::string::npos : lower.find(key);
    if (at == std::string::npos)
        return htmlText(title);
    return htmlText(title.substr(0, at)) + "<b>" + htmlText(title.substr(at, key.size())) + "</b>" +
           htmlText(title.substr(at + key.size()));
}

// One result in one of the link styles the engines used, by its number on the page.
std::string resultLink(const Song &song, const std::string &keyword, const std::string &host,
                       long long n) {
    const std::string url = "http://" + host + song.path;
    const std::string title = highlighted(song.title, keyword);
    // The style rotates with n, so neighbouring results differ. n = 1 gives the single-quoted
    // href, and n = 4 falls to the default with count(4).
    switch (n % 4) {
    case 1:
        return "<a class=\"song\" href='" + url + "' target=_blank>" + title + "</a>";
    case 2:
        return "<a href=\"javascript:play('" + url + "')\" title=\"试听\">" + title + "</a>";
    case 3:
        return "<A HREF=\"" + url + "\" class=\"song\" target=\"_blank\">" + title + "</A>";
    default:
        return "<a href=\"" + url + "\" target=\"_blank\" onclick=\"return count(" +
               std::to_string(n) + ")\">" + title + "</a>";
    }
}

// Links every page carried that the program must not list.
std::string noise(const std::string &ext) {
    // Each link ends in the page's own type extension, so it looks like a result the program could
    // take.
    return "<p class=ad><a href=\"http://www.yinyue-guanggao.example/top" + ext +
           "\">热门铃声下载</a> "
           "<a href=\"http://adclick.example.net/go?u=song" +
           ext + "\">广告</a> <a href=\"http://a.cn/x" + ext +
           "\">短</a> <a href=\"ftp://ftp.music.example/pub/song" + ext +
           "\">FTP镜像</a> <a href=\"http://61.128.10.5/music/song" + ext +
           "\">电信镜像</a></p>\r\n";
}

std::string pageHead(const std::string &title) {
    // The declared charset goes with the Utf8ToGbk conversion applied to every finished page.
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
           "charset=gb2312\"><title>" +
           title + "</title></head><body>\r\n";
}

// A number of the query as atoi read it (leading digits after an optional sign, 0 for none),
// held to the range of int: a number too large for it asks for a page far past the end.
int boundedNumber(const std::string &text) {
    // Leading blanks are skipped, as atoi does.
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0;
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+')
        ++i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 32);
    return static_cast<int>(negative ? std::max<long long>(-value, INT_MIN)
                                     : std::min<long long>(value, INT_MAX));
}

// The lyrics files of a folder by title: its own regular files named "<title>.txt". A song's
// lyrics are looked up here by its title as a name, so a title never makes a path, whatever
// it holds ("/", "..").
std::map<std::string, fs::path> lyricsFiles(const std::string &folder) {
    // Any error ends the listing with what was gathered, so a missing folder yields an empty map.
    std::map<std::string, fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path &path = it->path();
        // symlink_status keeps only entries that are regular files themselves, not links to them.
        if (path.extension() == ".txt" &&
            it->symlink_status(error).type() == fs::file_type::regular)
            files.emplace(path.stem().string(), path);
    }
    return files;
}
} // namespace

std::string PercentEncoded(const std::string &bytes, const char *alsoKept) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        // The cast to unsigned char keeps isalnum defined for bytes of 0x80 and up. The zero test
        // is needed because strchr also finds the terminating NUL, which would otherwise keep zero
        // bytes. A space becomes "%20".
        if (std::isalnum(c) || (c != 0 && std::strchr(alsoKept, c))) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::array<std::uint64_t, 4> PairsOf(std::string_view text) {
    std::array<std::uint64_t, 4> bits{};
    // Text under two bytes sets no bit, and all zero reads as "not known" in Match, so such a song
    // always gets the full text check.
    for (size_t i = 1; i < text.size(); ++i) {
        const unsigned pair =
            static_cast<unsigned char>(text[i - 1]) << 8 | static_cast<unsigned char>(text[i]);
        // The 16-bit pair is multiplied into 32 bits and the top 8 bits pick one of 256 bits: bit
        // >> 6 selects the word and bit & 63 the bit within it.
        const unsigned bit = (pair * 0x9e3779b1u) >> 24;
        bits[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }
    return bits;
}

Song MakeSong(std::string title, std::string searchable, std::string path, bool mp3,
              unsigned primaryLength) {
    Song song{std::move(title), std::move(searchable), std::move(path), mp3, primaryLength};
    // The bits come from searchable, the same text Match compares, so the prefilter agrees with
    // Contains.
    song.pairs = PairsOf(song.searchable);
    return song;
}

std::string GbkToUtf8(const std::string &gbk) {
    // GB18030 is a superset of GBK, so every GBK byte sequence is accepted here.
    return convert(gbk, "GB18030", "UTF-8");
}

std::string Utf8ToGbk(const std::string &utf8) {
    return convert(utf8, "UTF-8", "GB18030");
}

std::vector<Song> Scan(const std::string &folder, const std::string &urlPrefix) {
    std::vector<Song> songs;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    // Any error ends the scan with the songs found so far; folders without permission are skipped
    // rather than ending it.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        // The extension is lowered so ".MP3" counts. .rm, .ra and .rmvb all become RealMedia
        // songs.
        const std::string ext = lowerLatin(it->path().extension().string());
        const bool mp3 = ext == ".mp3";
        if (!mp3 && ext != ".rm" && ext != ".ra" && ext != ".rmvb")
            continue;
        // The path relative to the folder is both searched and served, so folder names such as a
        // singer's can be searched too. primaryLength stays 0.
        const std::string rel = fs::relative(it->path(), folder, error).generic_string();
        songs.push_back(MakeSong(it->path().stem().string(), Folded(rel),
                                 urlPrefix + "/" + percentEncode(rel), mp3));
    }
    // Sorting gives the list a fixed order, so Match returns hits in the same order each time and
    // pages line up.
    std::sort(songs.begin(), songs.end(),
              [](const Song &a, const Song &b) { return a.searchable < b.searchable; });
    return songs;
}

std::vector<Song> ReadCatalogue(const std::string &file, const std::string &urlPrefix) {
    std::vector<Song> songs;
    // A missing file fails the stream, and the list is empty.
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // A CR is stripped so CRLF catalogues read the same as LF ones.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const fs::path rel(line);
        const std::string ext = lowerLatin(rel.extension().string());
        if (line.empty() || (ext != ".mp3" && ext != ".rm"))
            continue;
        songs.push_back(MakeSong(rel.stem().string(), Folded(line),
                                 urlPrefix + "/" + percentEncode(line), ext == ".mp3"));
    }
    std::sort(songs.begin(), songs.end(),
              [](const Song &a, const Song &b) { return a.searchable < b.searchable; });
    return songs;
}

void ServeCatalogueClips(httplib::Server &server, const std::string &urlPrefix,
                         const std::string &mediaFolder) {
    server.Get(urlPrefix + "/(.*)", [=](const httplib::Request &req, httplib::Response &res) {
        const std::string path = req.matches[1];
        const bool mp3 = lowerLatin(fs::path(path).extension().string()) == ".mp3";
        // The clip number comes from hashing the request path: 1–4 for .mp3, 1–3 otherwise. The
        // request path only picks a number and never becomes part of the file opened. std::hash is
        // the same throughout one run, so a path keeps its clip while the process runs.
        const size_t n = std::hash<std::string>{}(path) % (mp3 ? 4 : 3) + 1;
        std::ifstream clip(fs::path(mediaFolder) /
                               ("song" + std::to_string(n) + (mp3 ? ".mp3" : ".rm")),
                           std::ios::binary);
        if (!clip) {
            res.status = 404;
            return;
        }
        // The whole clip is read into the response on each request.
        res.set_content(std::string((std::istreambuf_iterator<char>(clip)), {}),
                        mp3 ? "audio/mpeg" : "application/vnd.rn-realmedia");
    });
}

std::string Folded(const std::string &utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        // The full-width forms of ASCII, U+FF01..U+FF5E, are three bytes EF Bx yy.
        if (static_cast<unsigned char>(c) == 0xef && i + 2 < utf8.size()) {
            // An EF lead byte supplies the top four bits, F, and each continuation byte six more.
            // For "Ａ", EF BC A1 gives 0xF000 | 0xF00 | 0x21 = 0xFF21, minus 0xFEE0 = 0x41 ('A'),
            // which is then lowered to 'a'.
            const unsigned cp = 0xf000u | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3fu) << 6) |
                                (static_cast<unsigned char>(utf8[i + 2]) & 0x3fu);
            if (cp >= 0xff01 && cp <= 0xff5e) {
                c = static_cast<char>(cp - 0xfee0);
                i += 2;
            }
        }
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

bool Contains(std::string_view text, std::string_view word) {
    // Looked for by its last byte: in UTF-8 Chinese the first bytes of the characters are
    // few and the last ones many, so the last byte leads to few false starts.
    if (word.empty())
        return true;
    if (word.size() > text.size())
        return false;
    const size_t n = word.size();
    const char last = word.back();
    // The word's last byte cannot lie before index n-1, so the search starts there. At each match
    // of that byte, the n-1 bytes before it are compared. In "abcab", the word "ab" is found at
    // the first 'b', index 1.
    const char *p = text.data() + n - 1;
    const char *end = text.data() + text.size();
    while (p < end) {
        p = static_cast<const char *>(std::memchr(p, last, static_cast<size_t>(end - p)));
        if (!p)
            return false;
        if (std::memcmp(p - (n - 1), word.data(), n - 1) == 0)
            return true;
        ++p;
    }
    return false;
}

std::vector<const Song *> Match(const std::vector<Song> &songs, const std::string &keyword,
                                bool mp3) {
    // Every word must be found: words part at spaces, the ideographic one too. Traditional
    // characters find simplified ones and the other way round.
    std::string text = Folded(SongText::Simplified(keyword));
    // The ideographic space, U+3000 (E3 80 80), becomes an ASCII space, so it splits words too.
    for (size_t at; (at = text.find("\xe3\x80\x80")) != std::string::npos;)
        text.replace(at, 3, " ");
    std::vector<std::string> words;
    for (size_t start = 0; start < text.size();) {
        // A missing space gives npos, which is clamped to the size. Empty pieces between repeated
        // spaces are skipped, so "  周  杰伦" gives the words "周" and "杰伦".
        const size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const Song *> hits;
    if (words.empty())
        return hits;
    auto all = [&words](std::string_view text) {
        return std::all_of(words.begin(), words.end(),
                           [&text](const std::string &w) { return Contains(text, w); });
    };
    // The OR of every word's pair bits. A song containing all the words must have each of these
    // bits, so one missing bit rules it out. Hash collisions only let extra songs through to the
    // exact Contains check; they never reject a match.
    std::array<std::uint64_t, 4> wanted{};
    for (const std::string &w : words) {
        const auto p = PairsOf(w);
        for (size_t k = 0; k < p.size(); ++k)
            wanted[k] |= p[k];
    }
    auto mayHave = [&wanted](const Song &s) {
        if (s.pairs == std::array<std::uint64_t, 4>{})
            return true;
        for (size_t k = 0; k < wanted.size(); ++k)
            if ((s.pairs[k] & wanted[k]) != wanted[k])
                return false;
        return true;
    };
    for (const Song &s : songs)
        if (s.mp3 == mp3 && mayHave(s) && all(s.searchable))
            hits.push_back(&s);
    // By title and singer first; otherwise in the songs' own order, so pages never repeat or
    // skip a song.
    std::stable_partition(hits.begin(), hits.end(), [&all](const Song *s) {
        return s->primaryLength > 0 &&
               all(std::string_view(s->searchable).substr(0, s->primaryLength));
    });
    return hits;
}

std::string EngineIPage(const std::vector<Song> &songs, const std::string &keyword, bool mp3,
                        int offset, const std::string &host) {
    // Matches every song and then builds the page from the hits.
    return EngineIPage(Match(songs, keyword, mp3), keyword, mp3, offset, host);
}

std::string EngineIPage(const std::vector<const Song *> &hits, const std::string &keyword, bool mp3,
                        int offset, const std::string &host) {
    const std::string type = mp3 ? "mp3" : "rm";
    std::string page = pageHead("音乐搜索 - " + htmlText(keyword));
    const long long count = static_cast<long long>(hits.size());
    // An offset of 0 or less (a missing b included) is treated as 1. A long long keeps the page
    // arithmetic below from overflowing at INT_MAX.
    const long long first = std::max(1, offset);
    if (first > count) {
        page += "<p>抱歉，没有找到与“" + htmlText(keyword) + "”相关的音乐。</p></body></html>\r\n";
        return Utf8ToGbk(page);
    }
    // With 45 hits, offset 21 shows 21–40 and links b=41; offset 41 shows 41–45 and has no next
    // link.
    const long long last = std::min(first + EngineIPageSize - 1, count);
    page += "<p>找到相关音乐约 " + std::to_string(hits.size()) + " 首，这是第 " +
            std::to_string(first) + "-" + std::to_string(last) + " 首</p>\r\n";
    page += noise(mp3 ? ".mp3" : ".rm");
    page += "<ol start=" + std::to_string(first) + ">\r\n";
    // The song numbers are 1-based, and the hits are indexed from 0.
    for (long long i = first; i <= last; ++i)
        page += "<li>" + resultLink(*hits[i - 1], keyword, host, i) + " <font color=gray>" + type +
                "</font></li>\r\n";
    page += "</ol>\r\n";
    if (last < count)
        page += "<a href=\"/search?p=" + htmlText(keyword) + "&mimetype=" + type +
                "&b=" + std::to_string(first + EngineIPageSize) + "\">下一页</a>\r\n";
    page += "</body></html>\r\n";
    return Utf8ToGbk(page);
}

std::string EngineIIPage(const std::vector<Song> &songs, const std::string &keyword, bool mp3,
                         int page, const std::string &host) {
    return EngineIIPage(Match(songs, keyword, mp3), keyword, mp3, page, host);
}

std::string EngineIIPage(const std::vector<const Song *> &hits, const std::string &keyword,
                         bool mp3, int pageNumber, const std::string &host) {
    const std::string type = mp3 ? "mp3" : "rm";
    const long long count = static_cast<long long>(hits.size());
    // The page number is 1-based, and anything below 1 reads as 1. With 2500 hits, page 2 shows
    // 1001–2000 and links bg=3; page 3 shows 2001–2500 and has no next link.
    const long long n = std::max(1, pageNumber);
    const long long first = (n - 1) * EngineIIPageSize + 1;
    std::string page = pageHead("中搜MP3 " + htmlText(keyword));
    if (first > count) {
        // No type mark anywhere on a page without results.
        page += "<div>对不起，没有找到您要的歌曲。</div></body></html>\r\n";
        return Utf8ToGbk(page);
    }
    const long long last = std::min(first + EngineIIPageSize - 1, count);
    page += "<table>\r\n";
    for (long long i = first; i <= last; ++i)
        page += "<tr><td>" + std::to_string(i) + "</td><td>" +
                resultLink(*hits[i - 1], keyword, host, i + 1) + "</td><td>" + type +
                "</td></tr>\r\n";
    page += "</table>\r\n" + noise(mp3 ? ".mp3" : ".rm");
    if (last < count)
        page += "<a href=\"/zsmp3?ty=1&word=" + htmlText(keyword) + "&class=" + type +
                "&bg=" + std::to_string(n + 1) + "\">下一页</a>\r\n";
    page += "</body></html>\r\n";
    return Utf8ToGbk(page);
}

std::string LyricsPage(const std::vector<Song> &songs, const std::string &keyword,
                       const std::string &lyricsFolder) {
    // The keyword arrives as typed, blanks around it included.
    const size_t first = keyword.find_first_not_of(' ');
    const std::string word = first == std::string::npos
                                 ? std::string()
                                 : keyword.substr(first, keyword.find_last_not_of(' ') - first + 1);
    std::string page = pageHead("歌词搜索 " + htmlText(word));
    // MP3 matches come before RealMedia ones, so an MP3 song's lyrics win.
    const auto hits = word.empty() ? std::vector<const Song *>() : Match(songs, word, true);
    auto rmHits = word.empty() ? std::vector<const Song *>() : Match(songs, word, false);
    std::vector<const Song *> all = hits;
    all.insert(all.end(), rmHits.begin(), rmHits.end());
    bool shown = false;
    // The folder is listed only when something matched.
    const auto lyrics = all.empty() ? std::map<std::string, fs::path>() : lyricsFiles(lyricsFolder);
    for (const Song *song : all) {
        // Lookup is by the exact title. The first song with a readable file is shown and the
        // search stops. Unreadable files are passed over.
        const auto found = lyrics.find(song->title);
        if (found == lyrics.end())
            continue;
        std::ifstream file(found->second, std::ios::binary);
        if (!file)
            continue;
        const std::string text((std::istreambuf_iterator<char>(file)), {});
        page += "<h2>" + htmlText(song->title) + "</h2>\r\n<pre>" + htmlText(text) + "</pre>\r\n";
        shown = true;
        break;
    }
    // There are three outcomes: lyrics shown, matched titles without lyrics listed, or nothing
    // found.
    if (!shown && !all.empty()) {
        page += "<p>找到以下歌曲，但还没有它们的歌词：</p>\r\n<ul>\r\n";
        for (const Song *song : all)
            page += "<li>" + htmlText(song->title) + "</li>\r\n";
        page += "</ul>\r\n";
    } else if (!shown) {
        page += "<p>没有找到与“" + htmlText(word) + "”有关的歌词。</p>\r\n";
    }
    page += "</body></html>\r\n";
    return Utf8ToGbk(page);
}

void Serve(httplib::Server &server, std::vector<Song> songs, const std::string &lyricsFolder) {
    // The source always returns this one list, so the cache never finds a new list and keeps its
    // entries.
    auto fixed = std::make_shared<const std::vector<Song>>(std::move(songs));
    Serve(
        server, [fixed] { return fixed; }, lyricsFolder);
}

MatchCache::MatchCache(size_t budgetBytes) : budget_(budgetBytes) {}

std::shared_ptr<const MatchCache::Hits>
MatchCache::hits(const std::shared_ptr<const std::vector<Song>> &songs, const std::string &keyword,
                 bool mp3) {
    auto sameList = [this, &songs] {
        // The lists are compared by ownership rather than address: the weak pointer and songs are
        // the same list only when they share a control block.
        return !list_.owner_before(songs) && !songs.owner_before(list_) && !list_.expired();
    };
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (sameList())
            for (auto e = entries_.begin(); e != entries_.end(); ++e)
                if (e->keyword == keyword && e->mp3 == mp3) {
                    // Moving the entry to the front marks it most recently used, which is what
                    // eviction goes by.
                    entries_.splice(entries_.begin(), entries_, e);
                    return e->hits;
                }
    }
    // Matching runs outside the lock, so other requests are not held up during the full scan.
    auto found = std::make_shared<const Hits>(Match(*songs, keyword, mp3));
    std::lock_guard<std::mutex> lock(mutex_);
    // The hits point into the list they were made from: the entries of another list are
    // dropped, and the list itself is never held here, so an old one goes as soon as its
    // last request has.
    if (!sameList()) {
        entries_.clear();
        bytes_ = 0;
        list_ = songs;
    }
    // Matched meanwhile by another request.
    for (const Entry &e : entries_)
        if (e.keyword == keyword && e.mp3 == mp3)
            return e.hits;
    // For example, a 6-byte keyword with 1000 hits and 8-byte pointers costs sizeof(Entry) + 6 +
    // 8000.
    const size_t cost = sizeof(Entry) + keyword.size() + found->size() * sizeof(const Song *);
    entries_.push_front({keyword, mp3, found, cost});
    bytes_ += cost;
    // The least recently asked for go first; the newest stays even when larger alone.
    while (bytes_ > budget_ && entries_.size() > 1) {
        bytes_ -= entries_.back().bytes;
        entries_.pop_back();
    }
    return found;
}

size_t MatchCache::bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

void Serve(httplib::Server &server, SongSource source, const std::string &lyricsFolder) {
    // Every request on these routes is held to the data server's rules.
    DataServer::UseQuickCompression(server);
    // One cache serves both engines' routes; each handler holds a copy of the shared pointer.
    auto cache = std::make_shared<MatchCache>();
    // get_param_value gives the percent-decoded bytes, which are GBK here, so they are converted
    // before matching.
    auto keywordOf = [](const httplib::Request &req, const char *name) {
        // The program sends the keyword as GBK bytes in percent escapes.
        return GbkToUtf8(req.get_param_value(name));
    };
    auto hostOf = [](const httplib::Request &req) {
        const std::string host = req.get_header_value("Host");
        return host.empty() ? std::string("127.0.0.1") : host;
    };
    server.Get("/search", [=](const httplib::Request &req, httplib::Response &res) {
        // Any value but "rm", a missing one included, asks for MP3.
        const bool mp3 = req.get_param_value("mimetype") != "rm";
        const int offset = boundedNumber(req.get_param_value("b"));
        const std::string keyword = keywordOf(req, "p");
        // The list source() returns lives as a temporary until the end of this full expression,
        // which covers building the page, so the hit pointers into it stay valid.
        res.set_content(
            EngineIPage(*cache->hits(source(), keyword, mp3), keyword, mp3, offset, hostOf(req)),
            "text/html");
    });
    // The lyrics search skips the cache and matches on every request. It names its charset in the
    // header, while the result pages rely on their meta tag.
    server.Get("/m", [=](const httplib::Request &req, httplib::Response &res) {
        res.set_content(LyricsPage(*source(), keywordOf(req, "word"), lyricsFolder),
                        "text/html; charset=GB18030");
    });
    server.Get("/zsmp3", [=](const httplib::Request &req, httplib::Response &res) {
        const bool mp3 = req.get_param_value("class") != "rm";
        const int page = boundedNumber(req.get_param_value("bg"));
        const std::string keyword = keywordOf(req, "word");
        res.set_content(
            EngineIIPage(*cache->hits(source(), keyword, mp3), keyword, mp3, page, hostOf(req)),
            "text/html");
    });
}

} // namespace EngineStandIn
