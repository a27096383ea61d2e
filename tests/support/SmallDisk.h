#pragma once
// A tmpfs of a few KiB on a fresh folder, for the cases a real disk shows
// only rarely: full, or read-only. Mounting needs root; where it is not
// allowed, `reason` says why and the test skips.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/TempDir.h"

namespace tw::testing_support {

class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tarnwell-test", path.c_str(), "tmpfs", 0, options.c_str()) != 0)
            reason = std::string("cannot mount a small tmpfs here (") + std::strerror(errno) + ")";
        else mounted_ = true;
    }
    // Unmounted first; the folder goes with `folder_` after.
    ~SmallDisk() {
        if (mounted_) ::umount2(path.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }

    /// Takes every free block, so the next write that needs one fails.
    void fill() {
        int fd = ::open((path + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0) return;
        const std::string block(512, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    /// Gives the blocks that fill() took back.
    void makeRoom() { ::unlink((path + "/filler").c_str()); }

    /// Turns the file system read-only; false when that was refused.
    bool makeReadOnly() {
        return ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    TempDir folder_{"disk"};

public:
    const std::string path = folder_.str();
    std::string reason;

private:
    bool mounted_ = false;
};

}  // namespace tw::testing_support
