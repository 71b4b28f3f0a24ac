#pragma once

#include "engine_standin.h"
#include "song_text.h"

#include <memory>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

// The household's own music folders: which folders, the audio files in them, and the files
// served by number, so that a URL can only ever name a file that was found there.
namespace OwnMusic {

// One file found.
struct Track {
    std::string file;    // its path on disk, as the file system has it
    std::string name;    // its file name without the extension, in UTF-8 (GBK names decoded)
    std::string ext;     // its extension in lower case, with the dot
    std::string display; // its path below the folder, in UTF-8, for the search
    bool realMedia = false;
    SongText::Tags tags; // what its tags say, in UTF-8
};

// A path given by the user: "~" and "~/…" stand for the home folder.
std::string ExpandHome(const std::string &path, const std::string &home);
// Text from the file system in UTF-8: bytes that are valid UTF-8 as they are, anything else
// read as GB18030 (names made on a Chinese Windows).
std::string NameText(const std::string &bytes);
// The desktop's music folder: XDG_MUSIC_DIR of user-dirs.dirs under configHome, else
// ~/音乐 or ~/Music, whichever exists; "" for none.
std::string DesktopMusicFolder(const std::string &home, const std::string &configHome);
// The folders named by the server's settings file: one "music=FOLDER" a line ("#" starts a
// comment); spaces inside a name are part of it.
std::vector<std::string> FoldersFromSettings(const std::string &settingsFile,
                                             const std::string &home);

// Whether a file of this name is a song the player plays: by its extension (every format
// the player plays), never a macOS "._" shadow or a download still under way.
bool IsSongFile(const std::string &fileName);

// Every song below the folders, following links to folders and files as file managers do
// (each folder once, so a loop of links ends), skipping what cannot be read. Files of no
// bytes are not songs. A folder that cannot be read is named in `unreadable`.
std::vector<Track> Scan(const std::vector<std::string> &folders,
                        std::vector<std::string> *unreadable = nullptr);

// The name a track is listed by: "歌名 - 歌手" from its tags, the title alone without a singer,
// the file name without a title.
std::string ListedName(const Track &track);

// The engines' songs for the tracks, their URLs "<prefix>/<number><mark>": ".mp3" for every
// format but RealMedia, ".rm" for RealMedia, so the result page parser takes each whole. Found
// by title, singer, album and path, in pinyin and either form of the characters too.
std::vector<EngineStandIn::Song> Songs(const std::vector<Track> &tracks, const std::string &prefix);

// Serves the tracks under prefix by their numbers, from disk a piece at a time, with ranges
// (a seek in a long file reads only what it asks for), their own type, and their real file
// name for a download.
void Serve(httplib::Server &server, std::shared_ptr<const std::vector<Track>> tracks,
           const std::string &prefix);

} // namespace OwnMusic
