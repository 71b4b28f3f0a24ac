#pragma once

#include <string>
#include <vector>

// The files whose tags are being read, kept on disk while they are: a server that dies in the
// tag reader (a fault in TagLib that no check foresaw) leaves behind which files it was
// reading, and its next start reads no tags from them again, instead of dying on them at
// every start. A marker file beside the music index, one a server, holds a slot for each
// reader; the server holds a lock on it while it runs, so a marker no one holds is one a
// server left when it died.
namespace ReadingMarks {

struct Mark {
    std::string file;
    long long size = 0;
    long long modified = 0;
};

class Marks {
public:
    // A marker file named after stem (the index's path) with room for that many readers at once.
    Marks(const std::string &stem, unsigned readers);
    // Removes the marker file: whatever was being read, nothing is now.
    ~Marks();
    Marks(const Marks &) = delete;
    Marks &operator=(const Marks &) = delete;

    // False when the marker file could not be made (the reading goes on unmarked).
    bool ok() const { return fd_ >= 0; }
    unsigned slotCount() const { return slots_; }
    // The reader in slot begins or ends reading a file's tags.
    void begin(unsigned slot, const Mark &mark);
    void end(unsigned slot);

private:
    int fd_ = -1;
    unsigned slots_ = 0;
    std::string path_;
};

// What each server that died while reading had in its slots (one list a server), from every
// marker file beside stem that no running server holds; those files are removed.
std::vector<std::vector<Mark>> Left(const std::string &stem);

} // namespace ReadingMarks
