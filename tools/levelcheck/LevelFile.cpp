#include "tools/levelcheck/LevelFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace tw::levelcheck {

namespace {

// The file's bytes, read no further than the game would take: a maker's
// 1 GiB mistake is refused after the first MiB, and a FIFO or a folder is
// refused without waiting on it.
std::optional<std::string> readLevelBytes(const std::string& path, std::string* error) {
    const std::string name = levelName(path);
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = name + ": cannot be read";
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = name + ": is not a regular file";
        return std::nullopt;
    }
    std::string bytes;
    char chunk[64 * 1024];
    while (bytes.size() <= kLevelDocumentCap) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            *error = name + ": cannot be read";
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (bytes.size() > kLevelDocumentCap) {
        *error = name + ": is larger than " + std::to_string(kLevelDocumentCap) + " bytes";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::string levelName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool loadLevelFile(const std::string& path, std::string* error) {
    std::string why;
    auto bytes = readLevelBytes(path, &why);
    if (!bytes) {
        if (error) *error = why;
        return false;
    }
    return loadLevelText(*bytes, levelName(path), error);
}

}  // namespace tw::levelcheck
