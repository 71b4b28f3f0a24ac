#pragma once

#include <csignal>
#include <sys/resource.h>

// A disk that fills up after so many bytes of any one file, for as long as this lives: a file
// size limit stands in for it, even for root. Writes beyond it fail (no signal ends the test).
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small = old_;
        small.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &old_); }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
    // False when the limit could not be set (the test then proves nothing).
    bool isSet() const { return set_; }

private:
    rlimit old_{};
    bool set_ = false;
};
