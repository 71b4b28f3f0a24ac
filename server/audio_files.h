#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What makes a file a song: the formats the player plays, the first bytes each begins with, and
// whether the tag reader may be given a file at all (TagLib walks nested MP4 atoms and ID3v2
// chapters by recursion, without a limit: a file made to nest deep would end the server).
namespace AudioFiles {

// How a format's files begin.
enum class Content {
    Mpeg,      // an ID3v2 tag or an MPEG audio frame (MP3, MP2, AAC in ADTS)
    Mp4,       // "ftyp" as the first atom
    Flac,      // "fLaC"
    Ogg,       // "OggS"
    Asf,       // the ASF header object's GUID
    Ape,       // "MAC "
    Wave,      // "RIFF" or "RF64" holding "WAVE"
    Aiff,      // "FORM" holding "AIFF" or "AIFC"
    WavPack,   // "wvpk"
    Musepack,  // "MPCK" or "MP+"
    Tta,       // "TTA1"
    Dsd,       // "DSD " (DSF) or "FRM8" (DSDIFF)
    Matroska,  // EBML
    Tak,       // "tBaK"
    RealMedia, // ".RMF", or ".ra" and FD
};

struct Format {
    const char *extension; // in lower case, with the dot
    const char *mime;
    Content content;
    bool realMedia; // listed as the engines' other type
};

// Every format the player plays, one a line.
const std::vector<Format> &Formats();
// The format of an extension in lower case with its dot; nullptr for none.
const Format *FormatOf(std::string_view extension);

// How many of a file's first bytes LooksLikeAudio wants to see.
constexpr size_t HeadSize = 16;
// Whether a file that begins with these bytes is audio of one of the formats (whichever its
// name says: a song named .mp3 may well be AAC).
bool LooksLikeAudio(const unsigned char *head, size_t size);

// The file's bytes from offset: how many could be read into to (0 at its end or on an error).
using ReadAt = std::function<size_t(std::uint64_t offset, unsigned char *to, size_t size)>;

// The deepest nesting allowed of the atoms TagLib reads into (real files nest less than 12).
constexpr int MaxAtomDepth = 32;
// How many atoms a file may have TagLib read, and how many ID3v2 chapter frames a tag may
// hold (each may hold the next; some 10,000 fill a reader's stack).
constexpr int MaxAtoms = 100000;
constexpr int MaxChapterFrames = 1000;

// Whether TagLib may read the tags of a file of this size and extension (lower case, with the
// dot): its MP4 atoms nest at most MaxAtomDepth deep, each within its parent, and its ID3v2
// tags (at its start, in a WAV or AIFF chunk, or after junk before an MP3's first frame) hold
// no more chapter frames than TagLib's stack takes, none of them compressed (which would hide
// what it holds). Iterative, reading only the headers it walks.
bool TagsSafeToRead(const ReadAt &read, std::uint64_t size, std::string_view extension);
// The same for an open file.
bool TagsSafeToRead(int fd, std::string_view extension);

} // namespace AudioFiles
