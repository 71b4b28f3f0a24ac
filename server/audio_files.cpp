#include "audio_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace AudioFiles {

const std::vector<Format> &Formats() {
    static const std::vector<Format> formats{
        {".mp3", "audio/mpeg", Content::Mpeg, false},
        {".mp2", "audio/mpeg", Content::Mpeg, false},
        {".aac", "audio/aac", Content::Mpeg, false},
        {".m4a", "audio/mp4", Content::Mp4, false},
        {".m4b", "audio/mp4", Content::Mp4, false},
        {".flac", "audio/flac", Content::Flac, false},
        {".ogg", "audio/ogg", Content::Ogg, false},
        {".oga", "audio/ogg", Content::Ogg, false},
        {".opus", "audio/ogg", Content::Ogg, false},
        {".wma", "audio/x-ms-wma", Content::Asf, false},
        {".ape", "audio/x-ape", Content::Ape, false},
        {".wav", "audio/wav", Content::Wave, false},
        {".aif", "audio/aiff", Content::Aiff, false},
        {".aiff", "audio/aiff", Content::Aiff, false},
        {".wv", "audio/x-wavpack", Content::WavPack, false},
        {".mpc", "audio/x-musepack", Content::Musepack, false},
        {".tta", "audio/x-tta", Content::Tta, false},
        {".dsf", "audio/x-dsf", Content::Dsd, false},
        {".dff", "audio/x-dff", Content::Dsd, false},
        {".mka", "audio/x-matroska", Content::Matroska, false},
        {".tak", "audio/x-tak", Content::Tak, false},
        {".rm", "application/vnd.rn-realmedia", Content::RealMedia, true},
        {".ra", "audio/x-pn-realaudio", Content::RealMedia, true},
        {".rmvb", "application/vnd.rn-realmedia-vbr", Content::RealMedia, true}};
    return formats;
}

const Format *FormatOf(std::string_view extension) {
    for (const Format &f : Formats())
        if (extension == f.extension)
            return &f;
    return nullptr;
}

namespace {
bool startsWith(const unsigned char *head, size_t size, size_t at, std::string_view magic) {
    return size >= at + magic.size() && std::memcmp(head + at, magic.data(), magic.size()) == 0;
}

// TagLib's test for the first byte pair of an MPEG audio frame.
bool frameSync(unsigned char first, unsigned char second) {
    return first == 0xff && second != 0xff && (second & 0xe0) == 0xe0;
}

// An MPEG audio frame header's length in bytes, 0 when the four bytes are none (as TagLib
// reads them: version, layer, bit rate and sample rate all defined).
int frameLength(const unsigned char *h) {
    if (!frameSync(h[0], h[1]))
        return 0;
    const int versionBits = (h[1] >> 3) & 3, layerBits = (h[1] >> 1) & 3;
    if (versionBits == 1 || layerBits == 0)
        return 0;
    const int version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2; // 1, 2, 2.5
    const int layer = 4 - layerBits;                                     // 1, 2, 3
    static const int bitrates[2][3][16] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
    static const int sampleRates[3][4] = {
        {44100, 48000, 32000, 0}, {22050, 24000, 16000, 0}, {11025, 12000, 8000, 0}};
    static const int samplesPerFrame[3][2] = {{384, 384}, {1152, 1152}, {1152, 576}};
    const int bitrate = bitrates[version == 0 ? 0 : 1][layer - 1][h[2] >> 4];
    const int sampleRate = sampleRates[version][(h[2] >> 2) & 3];
    if (bitrate == 0 || sampleRate == 0)
        return 0;
    int length = samplesPerFrame[layer - 1][version == 0 ? 0 : 1] * bitrate * 125 / sampleRate;
    if (h[2] & 2)
        length += layer == 1 ? 4 : 1;
    return length;
}

bool matches(Content content, const unsigned char *h, size_t n) {
    switch (content) {
    case Content::Mpeg:
        // An ID3v2 tag: its version, then a size of 7-bit bytes.
        if (startsWith(h, n, 0, "ID3"))
            return n >= 10 && h[3] >= 2 && h[3] <= 4 && h[4] != 0xff && h[6] < 0x80 &&
                   h[7] < 0x80 && h[8] < 0x80 && h[9] < 0x80;
        // AAC in ADTS (layer 0), or an MPEG audio frame.
        return n >= 4 &&
               ((frameSync(h[0], h[1]) && (h[1] & 0xf6) == 0xf0 && (h[2] >> 2 & 15) < 13) ||
                frameLength(h) > 0);
    case Content::Mp4:
        return startsWith(h, n, 4, "ftyp");
    case Content::Flac:
        return startsWith(h, n, 0, "fLaC");
    case Content::Ogg:
        return startsWith(h, n, 0, "OggS");
    case Content::Asf:
        return startsWith(
            h, n, 0,
            std::string_view("\x30\x26\xb2\x75\x8e\x66\xcf\x11\xa6\xd9\x00\xaa\x00\x62"
                             "\xce\x6c",
                             16));
    case Content::Ape:
        return startsWith(h, n, 0, "MAC ");
    case Content::Wave:
        return (startsWith(h, n, 0, "RIFF") || startsWith(h, n, 0, "RF64")) &&
               startsWith(h, n, 8, "WAVE");
    case Content::Aiff:
        return startsWith(h, n, 0, "FORM") &&
               (startsWith(h, n, 8, "AIFF") || startsWith(h, n, 8, "AIFC"));
    case Content::WavPack:
        return startsWith(h, n, 0, "wvpk");
    case Content::Musepack:
        return startsWith(h, n, 0, "MPCK") || startsWith(h, n, 0, "MP+");
    case Content::Tta:
        return startsWith(h, n, 0, "TTA1");
    case Content::Dsd:
        return startsWith(h, n, 0, "DSD ") || startsWith(h, n, 0, "FRM8");
    case Content::Matroska:
        return startsWith(h, n, 0, "\x1a\x45\xdf\xa3");
    case Content::Tak:
        return startsWith(h, n, 0, "tBaK");
    case Content::RealMedia:
        return startsWith(h, n, 0, ".RMF") || startsWith(h, n, 0, ".ra\xfd");
    }
    return false;
}

// A file's bytes through a window, so that a walk over its headers reads each part once.
class Bytes {
public:
    Bytes(const ReadAt &read, std::uint64_t size) : read_(read), size_(size) {}
    std::uint64_t size() const { return size_; }
    // n bytes from offset into to; false past the end.
    bool get(std::uint64_t offset, unsigned char *to, size_t n) {
        if (offset > size_ || n > size_ - offset)
            return false;
        if (offset < start_ || offset + n > start_ + filled_) {
            start_ = offset;
            filled_ = read_(offset, window_.data(),
                            std::min<std::uint64_t>(window_.size(), size_ - offset));
            if (filled_ < n)
                return false;
        }
        std::memcpy(to, window_.data() + (offset - start_), n);
        return true;
    }
    // The same, leaving the window where it is: a look ahead of the walk.
    bool peek(std::uint64_t offset, unsigned char *to, size_t n) {
        if (offset >= start_ && offset <= start_ + filled_ && n <= start_ + filled_ - offset) {
            std::memcpy(to, window_.data() + (offset - start_), n);
            return true;
        }
        return offset <= size_ && n <= size_ - offset && read_(offset, to, n) == n;
    }

private:
    const ReadAt &read_;
    std::uint64_t size_;
    std::uint64_t start_ = 0;
    size_t filled_ = 0;
    std::array<unsigned char, 64 * 1024> window_{};
};

std::uint32_t bigEndian32(const unsigned char *p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The atoms TagLib's MP4 reader goes into, and what it skips at their start.
int containerSkip(const unsigned char *name, Bytes &bytes, std::uint64_t body) {
    static const char *const containers[] = {"moov", "udta", "mdia", "meta", "ilst", "stbl",
                                             "minf", "moof", "traf", "trak", "stsd"};
    for (const char *c : containers) {
        if (std::memcmp(name, c, 4) != 0)
            continue;
        if (std::memcmp(name, "stsd", 4) == 0)
            return 8;
        if (std::memcmp(name, "meta", 4) != 0)
            return 0;
        // A meta atom is a full atom (version and flags first) unless a child's header follows
        // at once.
        unsigned char next[8];
        if (bytes.peek(body, next, 8))
            for (const char *child : {"hdlr", "ilst", "mhdr", "ctry", "lang"})
                if (std::memcmp(next + 4, child, 4) == 0)
                    return 0;
        return 4;
    }
    return -1;
}

// The atoms as TagLib walks them, by hand: a stack of the containers' ends, never recursion.
bool atomsSafe(Bytes &bytes) {
    std::vector<std::uint64_t> ends; // of the containers the walk is in
    std::uint64_t at = 0;
    int atoms = 0;
    for (;;) {
        while (!ends.empty() && at >= ends.back())
            ends.pop_back();
        const std::uint64_t end = ends.empty() ? bytes.size() : ends.back();
        const bool top = ends.empty();
        // TagLib reads atoms at the top while a header's room is left.
        if (top && at + 8 > end)
            return true;
        if (++atoms > MaxAtoms)
            return false;
        unsigned char header[16];
        if (!bytes.get(at, header, 8))
            return top; // a child cut short: TagLib stops, but its parent said otherwise
        std::uint64_t length = bigEndian32(header);
        std::uint64_t headerLength = 8;
        if (length == 0) {
            length = bytes.size() - at;
        } else if (length == 1) {
            if (!bytes.get(at + 8, header + 8, 8))
                return top;
            length = std::uint64_t(bigEndian32(header + 8)) << 32 | bigEndian32(header + 12);
            headerLength = 16;
            if (length > std::uint64_t(INT64_MAX))
                return top;
        }
        // TagLib ends its walk at an atom too short to be one; within a parent the sizes lie.
        if (length < headerLength)
            return top;
        if (!top && (length > end - at))
            return false;
        const int skip = containerSkip(header + 4, bytes, at + headerLength);
        if (skip < 0) {
            at += length;
            continue;
        }
        if (int(ends.size()) + 1 > MaxAtomDepth)
            return false;
        ends.push_back(at + length);
        at += headerLength + std::uint64_t(skip);
    }
}

// An ID3v2 tag at offset as TagLib reads it: the chapter frames (CHAP, CTOC) are what it reads
// into, each within the one before. Every frame TagLib makes lies in the tag's bytes (with
// unsynchronisation undone, which removes only zero bytes) or in a compressed frame's: so
// their number bounds the nesting, and a compressed chapter frame is refused.
bool id3v2Safe(Bytes &bytes, std::uint64_t offset) {
    unsigned char header[10];
    if (!bytes.get(offset, header, 10))
        return true;
    for (int i = 6; i < 10; ++i)
        if (header[i] >= 0x80)
            return true; // TagLib reads no tag of such a size
    const std::uint64_t size =
        std::uint64_t(header[6]) << 21 | header[7] << 14 | header[8] << 7 | header[9];
    const std::uint64_t end = std::min(bytes.size(), offset + 10 + size);
    int chapters = 0;
    // The bytes as they are and with unsynchronisation undone (a 0 after FF dropped).
    std::array<unsigned char, 10> raw{}, decoded{};
    size_t rawCount = 0, decodedCount = 0;
    unsigned char previous = 0;
    auto look = [&](std::array<unsigned char, 10> &window, size_t &count, unsigned char c) {
        std::memmove(window.data(), window.data() + 1, 9);
        window[9] = c;
        if (++count < 10)
            return true;
        if (std::memcmp(window.data(), "CHAP", 4) != 0 &&
            std::memcmp(window.data(), "CTOC", 4) != 0)
            return true;
        // Compressed in ID3v2.3 (80) or 2.4 (08).
        return ++chapters <= MaxChapterFrames && (window[9] & 0x88) == 0;
    };
    unsigned char chunk[4096];
    for (std::uint64_t at = offset + 10; at < end;) {
        const size_t n = static_cast<size_t>(std::min<std::uint64_t>(sizeof chunk, end - at));
        if (!bytes.get(at, chunk, n))
            return false;
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = chunk[i];
            if (!look(raw, rawCount, c))
                return false;
            if (!(previous == 0xff && c == 0) && !look(decoded, decodedCount, c))
                return false;
            previous = c;
        }
        at += n;
    }
    return true;
}

// TagLib's MPEG reader looks for an ID3v2 tag from the start to the first frame it takes
// for one (checked against the frame after it); the walk goes as far, up to a limit.
bool mpegSafe(Bytes &bytes) {
    constexpr std::uint64_t Limit = 64ULL << 20;
    unsigned char h[10];
    if (bytes.get(0, h, 3) && std::memcmp(h, "ID3", 3) == 0)
        return id3v2Safe(bytes, 0);
    auto validFrame = [&bytes](std::uint64_t at) {
        unsigned char first[4], next[4];
        if (!bytes.peek(at, first, 4))
            return false;
        const int length = frameLength(first);
        if (length == 0 || !bytes.peek(at + std::uint64_t(length), next, 4))
            return false;
        return (bigEndian32(first) & 0xfffe0c00) == (bigEndian32(next) & 0xfffe0c00);
    };
    if (validFrame(0))
        return true;
    unsigned char window[3] = {0, 0, 0};
    for (std::uint64_t at = 0; at < bytes.size(); ++at) {
        if (at >= Limit)
            return false;
        unsigned char c;
        if (!bytes.get(at, &c, 1))
            return true;
        window[0] = window[1];
        window[1] = window[2];
        window[2] = c;
        if (at >= 1 && frameSync(window[1], window[2]) && validFrame(at - 1))
            return true;
        if (at >= 2 && std::memcmp(window, "ID3", 3) == 0)
            return id3v2Safe(bytes, at - 2);
    }
    return true;
}

// WAV and AIFF keep an ID3v2 tag in a chunk ("id3 " or "ID3 "): the chunks as TagLib lists
// them.
bool chunksSafe(Bytes &bytes, bool bigEndianSizes) {
    auto validName = [](const unsigned char *n) {
        return std::all_of(n, n + 4, [](unsigned char c) { return c >= 32 && c <= 126; });
    };
    std::uint64_t offset = 12;
    for (int chunks = 0; offset + 8 <= bytes.size(); ++chunks) {
        if (chunks > MaxAtoms)
            return false;
        unsigned char h[8];
        if (!bytes.get(offset, h, 8))
            return true;
        const std::uint32_t size = bigEndianSizes ? bigEndian32(h + 4)
                                                  : std::uint32_t(h[4]) | h[5] << 8 | h[6] << 16 |
                                                        std::uint32_t(h[7]) << 24;
        if (!validName(h) || offset + 8 + size > bytes.size())
            return true;
        if ((std::memcmp(h, "ID3 ", 4) == 0 || std::memcmp(h, "id3 ", 4) == 0) &&
            !id3v2Safe(bytes, offset + 8))
            return false;
        offset += 8 + size;
        if (offset & 1) {
            unsigned char pad[5];
            const bool read = bytes.get(offset, pad, 1);
            if (read && (pad[0] == 0 || (bytes.get(offset + 1, pad + 1, 4) && validName(pad + 1))))
                ++offset;
        }
    }
    return true;
}

// The extensions TagLib gives a reader of its own that looks for no ID3v2 tag but at the start;
// any other file may be read as MPEG, which looks further.
bool readAsMpegMaybe(std::string_view extension) {
    for (const char *e : {".ogg", ".flac", ".mpc", ".wv", ".opus", ".tta", ".m4a", ".m4b", ".wma",
                          ".aif", ".aiff", ".wav", ".ape"})
        if (extension == e)
            return false;
    return true;
}
} // namespace

bool LooksLikeAudio(const unsigned char *head, size_t size) {
    return std::any_of(Formats().begin(), Formats().end(),
                       [&](const Format &f) { return matches(f.content, head, size); });
}

bool TagsSafeToRead(const ReadAt &read, std::uint64_t size, std::string_view extension) {
    Bytes bytes(read, size);
    unsigned char head[12] = {};
    const size_t n = read(0, head, sizeof head);
    // TagLib takes a file for MP4 by its name, or by an "ftyp" atom first.
    const Format *format = FormatOf(extension);
    if ((format && format->content == Content::Mp4) || startsWith(head, n, 4, "ftyp"))
        if (!atomsSafe(bytes))
            return false;
    if (startsWith(head, n, 0, "ID3") && !id3v2Safe(bytes, 0))
        return false;
    if (startsWith(head, n, 0, "RIFF") && !chunksSafe(bytes, false))
        return false;
    if (startsWith(head, n, 0, "FORM") && !chunksSafe(bytes, true))
        return false;
    if (readAsMpegMaybe(extension) && !mpegSafe(bytes))
        return false;
    return true;
}

bool TagsSafeToRead(int fd, std::string_view extension) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const ReadAt read = [fd](std::uint64_t offset, unsigned char *to, size_t size) -> size_t {
        size_t got = 0;
        while (got < size) {
            const ssize_t n = ::pread(fd, to + got, size - got, static_cast<off_t>(offset + got));
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        return got;
    };
    return TagsSafeToRead(read, static_cast<std::uint64_t>(st.st_size), extension);
}

} // namespace AudioFiles
