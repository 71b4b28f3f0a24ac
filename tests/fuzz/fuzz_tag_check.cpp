// Files of any bytes before the tag reader: the check ends, and whatever it lets through,
// TagLib's MP4 and MPEG readers (the ones that recurse into what a file nests) read without
// running out of stack.
#include "audio_files.h"
#include "fuzz_check.h"

#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const AudioFiles::ReadAt read = [&](std::uint64_t offset, unsigned char *to,
                                        size_t n) -> size_t {
        if (offset >= size)
            return 0;
        const size_t got = std::min<size_t>(n, size - static_cast<size_t>(offset));
        std::memcpy(to, data + offset, got);
        return got;
    };
    AudioFiles::LooksLikeAudio(data, size);
    for (const char *extension : {".m4a", ".mp3"}) {
        if (!AudioFiles::TagsSafeToRead(read, size, extension))
            continue;
        TagLib::ByteVectorStream stream(
            TagLib::ByteVector(reinterpret_cast<const char *>(data), static_cast<unsigned>(size)));
        if (std::strcmp(extension, ".m4a") == 0) {
            TagLib::MP4::File file(&stream, false);
            FUZZ_CHECK(!file.isValid() || file.tag());
        } else {
            TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
            FUZZ_CHECK(!file.isValid() || file.tag());
        }
    }
    return 0;
}
