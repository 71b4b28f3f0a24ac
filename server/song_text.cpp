#include "song_text.h"

#include "audio_files.h"
#include "engine_standin.h"

#include <fcntl.h>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>
#include <taglib/wavfile.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace SongText {

namespace {
bool isHan(UChar32 c) {
    return (c >= 0x3400 && c <= 0x4dbf) || (c >= 0x4e00 && c <= 0x9fff) ||
           (c >= 0xf900 && c <= 0xfaff) || (c >= 0x20000 && c <= 0x2ffff);
}

std::string latin1ToUtf8(const std::string &bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// Tag text as stored: NUL padding and spaces at the end are not part of it.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back();
    return text;
}

// ID3v1 fields and ID3v2 frames marked ISO-8859-1 go through here.
class EightBit : public TagLib::ID3v1::StringHandler,
                 public TagLib::ID3v2::Latin1StringHandler,
                 public TagLib::RIFF::Info::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override {
        const std::string text = EightBitText(trimmed(std::string(data.data(), data.size())));
        return TagLib::String(text, TagLib::String::UTF8);
    }
};

// The file the checks looked at, given to TagLib as it was opened (not opened again by name,
// when another may have been put in its place), under its name (which picks TagLib's reader).
class CheckedFile : public TagLib::FileStream {
public:
    CheckedFile(int fd, const std::string &name) : FileStream(fd, true), name_(name) {}
    TagLib::FileName name() const override { return name_.c_str(); }

private:
    std::string name_;
};

std::string utf8(const TagLib::String &s) {
    return s.to8Bit(true);
}

// One transliterator per kind, and what each character became: a collection repeats its
// characters endlessly, and the transliterators are slow.
class Han {
public:
    static Han &instance() {
        static Han han;
        return han;
    }
    // The syllable (no tones) and the simplified form of one Han character.
    std::pair<std::string, std::u16string> of(UChar32 c) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = cache_.find(c);
        if (it != cache_.end())
            return it->second;
        icu::UnicodeString one(c);
        icu::UnicodeString latin = one;
        if (pinyin_)
            pinyin_->transliterate(latin);
        std::string syllable;
        latin.toUTF8String(syllable);
        std::string ascii;
        for (char ch : syllable)
            if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))
                ascii += static_cast<char>(ch | 0x20);
        icu::UnicodeString simple = one;
        if (simplified_)
            simplified_->transliterate(simple);
        std::u16string s(reinterpret_cast<const char16_t *>(simple.getBuffer()),
                         static_cast<size_t>(simple.length()));
        return cache_[c] = {ascii, s};
    }

private:
    Han() {
        UErrorCode status = U_ZERO_ERROR;
        pinyin_.reset(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            pinyin_.reset();
        status = U_ZERO_ERROR;
        simplified_.reset(
            icu::Transliterator::createInstance("Traditional-Simplified", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            simplified_.reset();
    }
    std::mutex mutex_;
    std::unique_ptr<icu::Transliterator> pinyin_;
    std::unique_ptr<icu::Transliterator> simplified_;
    std::map<UChar32, std::pair<std::string, std::u16string>> cache_;
};
} // namespace

bool IsUtf8(const std::string &s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        unsigned char low = 0x80, high = 0xbf; // the second byte's range
        if (c < 0x80)
            n = 0;
        else if (c >= 0xc2 && c <= 0xdf)
            n = 1;
        else if (c >= 0xe0 && c <= 0xef) {
            n = 2;
            low = c == 0xe0 ? 0xa0 : 0x80;
            high = c == 0xed ? 0x9f : 0xbf;
        } else if (c >= 0xf0 && c <= 0xf4) {
            n = 3;
            low = c == 0xf0 ? 0x90 : 0x80;
            high = c == 0xf4 ? 0x8f : 0xbf;
        } else
            return false;
        if (i + n >= s.size() && n > 0)
            return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xbf))
                return false;
        }
        i += n + 1;
    }
    return true;
}

std::string EightBitText(const std::string &bytes) {
    bool high = false;
    bool pairs = true;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80)
            continue;
        high = true;
        const auto trail = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        if (c == 0x80 || c == 0xff || trail < 0x80 || trail == 0xff) {
            pairs = false;
            break;
        }
        ++i;
    }
    // Many taggers write UTF-8 where Latin-1 is due; as Latin-1 it would be letters such as
    // "Ã©" that no one writes.
    if (high && IsUtf8(bytes))
        return bytes;
    if (high && pairs)
        return EngineStandIn::GbkToUtf8(bytes);
    return latin1ToUtf8(bytes);
}

Tags Read(const std::string &file) {
    static const EightBit *handler = [] {
        auto *h = new EightBit;
        TagLib::ID3v1::Tag::setStringHandler(h);
        TagLib::ID3v2::Tag::setLatin1StringHandler(h);
        TagLib::RIFF::Info::Tag::setStringHandler(h);
        return h;
    }();
    (void)handler;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // A file made to nest deeper than TagLib's recursion holds is listed without tags.
    if (!AudioFiles::TagsSafeToRead(
            fd, EngineStandIn::Folded(std::filesystem::path(file).extension().string()))) {
        ::close(fd);
        return {};
    }
    CheckedFile stream(fd, file);
    if (!stream.isOpen()) {
        ::close(fd);
        return {};
    }
    TagLib::FileRef ref(&stream, false);
    if (ref.isNull() || !ref.tag())
        return {};
    const TagLib::Tag *tag = ref.tag();
    // A WAV file's tag is its ID3v2 chunk; most tools write the RIFF INFO list instead.
    if (const auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(ref.file()))
        if (!wav->hasID3v2Tag() && wav->hasInfoTag())
            tag = wav->InfoTag();
    return {trimmed(utf8(tag->title())), trimmed(utf8(tag->artist())), trimmed(utf8(tag->album()))};
}

std::string SearchForms(const std::string &text) {
    const icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    std::u16string simple, asWritten;
    std::string full, initials;
    bool any = false;
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        const UChar32 c = s.char32At(i);
        if (!isHan(c)) {
            // A run of Han characters ends: its pinyin is one word.
            if (!full.empty() && full.back() != ' ') {
                full += ' ';
                initials += ' ';
            }
            continue;
        }
        any = true;
        const auto [syllable, simplified] = Han::instance().of(c);
        simple += simplified;
        for (int32_t k = 0; k < U16_LENGTH(c); ++k)
            asWritten += static_cast<char16_t>(s.charAt(i + k));
        full += syllable;
        if (!syllable.empty())
            initials += syllable.front();
    }
    if (!any)
        return {};
    // Written in simplified characters already: the text itself is found.
    std::string out;
    if (simple != asWritten) {
        out = " ";
        icu::UnicodeString(reinterpret_cast<const UChar *>(simple.data()),
                           static_cast<int32_t>(simple.size()))
            .toUTF8String(out);
    }
    return out + " " + full + " " + initials;
}

void Prepare() {
    Han::instance();
}

std::string Simplified(const std::string &text) {
    const icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString out;
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        const UChar32 c = s.char32At(i);
        if (isHan(c)) {
            const std::u16string simple = Han::instance().of(c).second;
            out.append(reinterpret_cast<const UChar *>(simple.data()),
                       static_cast<int32_t>(simple.size()));
        } else {
            out.append(c);
        }
    }
    std::string utf8Out;
    out.toUTF8String(utf8Out);
    return utf8Out;
}

} // namespace SongText
