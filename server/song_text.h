#pragma once

#include <string>

// The text of the household's songs: tags read whatever their encoding, and the forms a search
// compares, so that "zjl", "zhoujielun", "周杰倫" and "周杰伦" all find 周杰伦.
namespace SongText {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool IsUtf8(const std::string &bytes);

// 8-bit text that claims to be ISO-8859-1 (ID3v1, ID3v2 frames so marked, WAV's INFO) in
// UTF-8: taken as UTF-8 when it is that (a tagger wrote UTF-8 where it should not), read as
// GB18030 when it is made of GBK pairs only (lead 81..FE, trail 80..FE: a Chinese Windows
// wrote it), otherwise as Latin-1 ("Beyoncé", "Mötley Crüe": an accented letter stands
// before a plain one, or alone).
std::string EightBitText(const std::string &bytes);

// The tags of an audio file, in UTF-8; empty where the file has none or TagLib cannot read it.
struct Tags {
    std::string title;
    std::string artist;
    std::string album;
};
Tags Read(const std::string &file);

// What the search also finds a text by: its Han characters in simplified form (only where
// that differs from the text), and their pinyin without tones, whole ("zhoujielun") and by
// initials ("zjl"), each after a space; "" for text without Han characters.
std::string SearchForms(const std::string &utf8);
// Makes the character data ready (ICU takes a good part of a second to read its tables):
// a search need not wait for it. Any of these functions does it the first time.
void Prepare();
// A keyword's Han characters in simplified form (the rest as it is).
std::string Simplified(const std::string &utf8);

} // namespace SongText
