#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace tw {

namespace {

namespace fs = std::filesystem;

std::string errnoText(int code) {
    return std::system_category().message(code);
}

// The directory names are joined with "/" later, so a trailing one would
// double up; "/" itself stays as it is.
std::string withoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// An asset path must stay inside the assets directory: no absolute paths and
// no ".." step, whichever slash separates it.
bool isSafeRelative(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// A temporary file is "." + the target's name + this + six random characters.
constexpr const char* kTempInfix = ".tmp-";

// Writes all of `bytes`, carrying on after short writes and interruptions.
bool writeAll(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

std::string_view withoutBom(std::string_view text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());
    return text;
}

DiskFiles::DiskFiles(std::string dataDir, std::string assetsDir)
    : dataDir_(withoutTrailingSlash(std::move(dataDir))), assetsDir_(withoutTrailingSlash(std::move(assetsDir))) {
    // A failure here shows up as an error from the first write.
    std::error_code ec;
    fs::create_directories(dataDir_, ec);
}

bool DiskFiles::exists(const std::string& path) const {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::optional<std::string> DiskFiles::readFile(const std::string& path) const {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // A directory opens fine on POSIX, so check it is a plain file.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    // Read to the end rather than trusting st_size, which may have changed.
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

std::optional<std::string> DiskFiles::readAsset(const std::string& path) const {
    if (!isSafeRelative(path)) return std::nullopt;
    return readFile(assetsDir_ + "/" + path);
}

bool DiskFiles::writeAtomic(const std::string& path, const std::string& bytes, std::string* error) {
    fs::path target(path);
    std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") {
        setError(error, "cannot write " + path + ": not a file name");
        return false;
    }
    std::string dir = target.parent_path().string();
    if (dir.empty()) dir = ".";

    // The temporary file sits beside the target, so the rename stays within
    // one file system and is atomic.
    std::string pattern = dir + "/." + name + kTempInfix + "XXXXXX";
    std::vector<char> tempName(pattern.begin(), pattern.end());
    tempName.push_back('\0');
    int fd = ::mkstemp(tempName.data());
    if (fd < 0) {
        setError(error, "cannot create a temporary file in " + dir + ": " + errnoText(errno));
        return false;
    }
    std::string temp(tempName.data());

    auto fail = [&](const std::string& what, int code) {
        ::unlink(temp.c_str());
        setError(error, what + ": " + errnoText(code));
        return false;
    };

    if (!writeAll(fd, bytes)) {
        int code = errno;
        ::close(fd);
        return fail("cannot write " + temp, code);
    }
    if (::fsync(fd) != 0) {
        int code = errno;
        ::close(fd);
        return fail("cannot sync " + temp, code);
    }
    // Some file systems only report a failed write at close.
    if (::close(fd) != 0) return fail("cannot close " + temp, errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot rename " + temp + " to " + path, errno);

    // The rename itself is only durable once the directory is synced. The new
    // file is in place by now, so there is nothing to undo; a file system that
    // cannot sync directories at all (EINVAL) is taken at its word.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        setError(error, "wrote " + path + " but cannot open " + dir + " to sync it: " + errnoText(errno));
        return false;
    }
    int synced = ::fsync(dirFd);
    int code = errno;
    ::close(dirFd);
    if (synced != 0 && code != EINVAL) {
        setError(error, "wrote " + path + " but cannot sync " + dir + ": " + errnoText(code));
        return false;
    }
    return true;
}

void DiskFiles::removeTemporaries(const std::string& dir, const std::function<bool(const std::string&)>& wanted) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t infix = name.rfind(kTempInfix);
        if (name.size() < 2 || name[0] != '.' || infix == std::string::npos || infix < 2) continue;
        if (name.size() - infix != std::char_traits<char>::length(kTempInfix) + 6) continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || !wanted(name.substr(1, infix - 1))) continue;
        std::error_code removeError;
        fs::remove(it->path(), removeError);
    }
}

std::optional<std::string> readUpTo(const std::string& path, std::size_t cap, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::nullopt;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail("cannot be read");
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail("is not a regular file");
    }
    std::string bytes;
    char chunk[64 * 1024];
    while (bytes.size() <= cap) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return fail("cannot be read");
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (bytes.size() > cap) {
        if (error) *error = "is larger than " + std::to_string(cap) + " bytes";
        return std::nullopt;
    }
    return bytes;
}

HandedFile readHandedFile(const std::string& path) {
    HandedFile file;
    file.name = fs::path(path).filename().string();
    if (auto bytes = readUpTo(path, kHandedFileCap, &file.error)) file.text = std::move(*bytes);
    return file;
}

}  // namespace tw
