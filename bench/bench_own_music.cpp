// The household's own music in tonaply-server: a generated collection (deterministic by its
// seed: album folders and loose files, GBK and UTF-8 names, ID3v1 tags in GBK and Latin-1,
// ID3v2 tags marked Latin-1 holding GBK, RealMedia beside MP3), scanned by the server's own
// scan beside a bare TagLib read of the same files (the floor), then searched.
// Usage: bench_own_music [FILES] [SEED] [FOLDER]   (FOLDER kept when given, else temporary)
#include "engine_standin.h"
#include "own_music.h"
#include "song_text.h"

#include <taglib/fileref.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
const char *Singers[] = {"周杰伦",  "张学友", "王菲",   "邓丽君", "陈奕迅", "孙燕姿",
                         "Beyoncé", "刘德华", "梁静茹", "林俊杰", "蔡依林", "莫文蔚"};
const char *Words[] = {"月亮", "晴天", "吻别", "爱",   "雨",   "夜", "心",   "梦",   "风",   "花",
                       "海",   "星",   "Love", "Moon", "Rain", "旧", "时光", "城市", "回忆", "歌"};

std::string gbk(const std::string &utf8) {
    return EngineStandIn::Utf8ToGbk(utf8);
}

std::string field(std::string text, size_t size) {
    text.resize(size, '\0');
    return text;
}

long rssKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A small MPEG audio body: one silent frame header repeated, enough for TagLib to take it.
std::string audio() {
    std::string frame(417, '\0');
    frame[0] = '\xff';
    frame[1] = '\xfb';
    frame[2] = '\x90';
    frame[3] = '\x64';
    std::string body;
    for (int i = 0; i < 8; ++i)
        body += frame;
    return body;
}

void generate(const fs::path &root, int files, unsigned seed) {
    std::mt19937 rng(seed);
    const std::string body = audio();
    for (int i = 0; i < files; ++i) {
        const std::string singer = Singers[rng() % std::size(Singers)];
        const std::string title = std::string(Words[rng() % std::size(Words)]) +
                                  Words[rng() % std::size(Words)] + std::to_string(i);
        const std::string album = "专辑" + std::to_string(rng() % 50);
        const int kind = static_cast<int>(rng() % 10);
        fs::path dir = root;
        std::string name = singer + " - " + title;
        if (kind < 5) // album folders
            dir = root / singer / album;
        else if (kind < 7) // an old Windows computer's folder: GBK names
            dir = root / "旧电脑", name = gbk(name);
        else // loose downloads, named by a number
            dir = root / "下载", name = "track" + std::to_string(i);
        fs::create_directories(dir);
        const bool realMedia = kind == 9;
        std::ofstream out(dir / (name + (realMedia ? ".rm" : ".mp3")), std::ios::binary);
        out << body;
        if (realMedia)
            continue;
        // ID3v1 in GBK, or in Latin-1 for the Latin singer.
        const bool latin = singer == "Beyoncé";
        const std::string tagSinger = latin ? std::string("Beyonc\xe9") : gbk(singer);
        out << "TAG" << field(gbk(title), 30) << field(tagSinger, 30) << field(gbk(album), 30)
            << "2003" << field({}, 30) << '\xff';
    }
}
} // namespace

int main(int argc, char *argv[]) {
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
    const bool keep = argc > 3;
    const fs::path root =
        keep ? fs::path(argv[3])
             : fs::temp_directory_path() / ("tonaply-bench-" + std::to_string(seed));
    if (!fs::exists(root / ".generated")) {
        auto start = std::chrono::steady_clock::now();
        generate(root, files, seed);
        std::ofstream(root / ".generated") << files;
        std::printf("generated %d files in %.1f s under %s\n", files, since(start), root.c_str());
    }
    const long before = rssKb();

    // The floor: every file found by a bare walk and its tags read by TagLib, nothing else.
    // Once untimed first, so that both it and the scan find the files in the page cache.
    auto bare = [&root] {
        int titles = 0;
        for (const auto &entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || entry.path().filename() == ".generated")
                continue;
            TagLib::FileRef ref(entry.path().c_str(), false);
            if (!ref.isNull() && ref.tag())
                titles += !ref.tag()->title().isEmpty();
        }
        return titles;
    };
    bare();
    auto start = std::chrono::steady_clock::now();
    const int read = bare();
    const double floor = since(start);

    start = std::chrono::steady_clock::now();
    const std::vector<OwnMusic::Track> tracks = OwnMusic::Scan({root.string()});
    const double scan = since(start);
    start = std::chrono::steady_clock::now();
    const std::vector<EngineStandIn::Song> songs = OwnMusic::Songs(tracks, "/mymusic");
    const double forms = since(start);
    std::printf("first scan of %zu songs: %.2f s (floor, a bare TagLib read: %.2f s, %d titles; "
                "ratio %.2f), search forms %.2f s\n",
                tracks.size(), scan, floor, read, (scan + forms) / floor, forms);

    // A singer's search and its pages, as the engines answer them: the songs are matched
    // for the first page and kept for the pages that follow.
    std::vector<double> firsts, pages;
    size_t most = 0;
    double whole = 0;
    const char *keywords[] = {"周杰伦", "zjl",  "周杰倫 晴天", "moon",    "zhoujielun",
                              "晴天",   "王菲", "专辑12",      "track12", "吻别",
                              "爱",     "love", "wangfei",     "Beyoncé", "cyx 时光"};
    for (int round = 0; round < 5; ++round) {
        for (const char *keyword : keywords) {
            start = std::chrono::steady_clock::now();
            const std::vector<const EngineStandIn::Song *> hits =
                EngineStandIn::Match(songs, keyword, true);
            std::string page = EngineStandIn::EngineIPage(hits, keyword, true, 1, "127.0.0.1:1");
            firsts.push_back(since(start) * 1000);
            if (round > 0)
                continue;
            const auto all = std::chrono::steady_clock::now();
            for (size_t offset = 21; offset <= hits.size(); offset += 20) {
                start = std::chrono::steady_clock::now();
                page = EngineStandIn::EngineIPage(hits, keyword, true, static_cast<int>(offset),
                                                  "127.0.0.1:1");
                pages.push_back(since(start) * 1000);
            }
            if (hits.size() > most) {
                most = hits.size();
                whole = firsts.back() + since(all) * 1000;
            }
        }
    }
    std::sort(firsts.begin(), firsts.end());
    std::sort(pages.begin(), pages.end());
    std::printf("a keyword's first page (matching every song; %zu searches of %zu keywords): "
                "median %.2f ms, p95 %.2f ms, worst %.2f ms; a following page: median %.3f ms, "
                "p95 %.3f ms; all %zu pages of %zu hits: %.0f ms\n",
                firsts.size(), std::size(keywords), firsts[firsts.size() / 2],
                firsts[firsts.size() * 95 / 100], firsts.back(), pages[pages.size() / 2],
                pages[pages.size() * 95 / 100], (most + 19) / 20, most, whole);
    // The broadest keyword there is: one letter, in nearly every song.
    start = std::chrono::steady_clock::now();
    const size_t broad = EngineStandIn::Match(songs, "a", true).size();
    std::printf("one letter (\"a\", %zu hits): %.2f ms\n", broad, since(start) * 1000);
    std::printf("memory for the songs: %ld MB\n", (rssKb() - before) / 1024);
    if (!keep)
        fs::remove_all(root);
    return 0;
}
