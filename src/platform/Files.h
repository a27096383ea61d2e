#pragma once
// The files the game reads and writes: its private data directory (downloaded
// levels, the screenshot) and the assets that ship with it.

#include <functional>
#include <optional>
#include <string_view>
#include <string>

#include "platform/Services.h"

namespace tw {

class Files {
public:
    virtual ~Files() = default;
    /// The private data directory, without a trailing slash.
    virtual std::string dataDir() const = 0;
    virtual bool exists(const std::string& path) const = 0;
    /// The whole file as bytes, or nothing when it cannot be read.
    virtual std::optional<std::string> readFile(const std::string& path) const = 0;
    /// A shipped resource by its path inside assets/ ("Level/lv1_1"), or
    /// nothing when there is none.
    virtual std::optional<std::string> readAsset(const std::string& path) const = 0;
    /// Replaces `path` with `bytes` as a whole: written to a temporary file in
    /// the same directory, flushed to disk and renamed over the old one, so a
    /// reader sees the old file or the new one, never a mix. On failure the
    /// old file is untouched and `error` says why.
    virtual bool writeAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr) = 0;
    /// Removes the temporary files in `dir` that writes cut short (the
    /// process killed, the machine off) left behind, for the targets whose
    /// file name `wanted` accepts.
    virtual void removeTemporaries(const std::string& dir, const std::function<bool(const std::string&)>& wanted) = 0;
};

/// Files on disk, below a data directory and an assets directory.
class DiskFiles final : public Files {
public:
    DiskFiles(std::string dataDir, std::string assetsDir);
    std::string dataDir() const override { return dataDir_; }
    bool exists(const std::string& path) const override;
    std::optional<std::string> readFile(const std::string& path) const override;
    std::optional<std::string> readAsset(const std::string& path) const override;
    bool writeAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr) override;
    void removeTemporaries(const std::string& dir, const std::function<bool(const std::string&)>& wanted) override;

    const std::string& assetsDir() const { return assetsDir_; }

private:
    std::string dataDir_;
    std::string assetsDir_;
};

/// The bytes of the file at `path`, read no further than `cap`: a 1 GiB
/// file handed in by mistake is refused after its first `cap` bytes, and a
/// FIFO or a folder without waiting on it. None, and `error` ("cannot be
/// read", "is not a regular file", "is larger than N bytes"), otherwise.
std::optional<std::string> readUpTo(const std::string& path, std::size_t cap, std::string* error);

/// The file at `path` as a file handed to the game, read as far as
/// kHandedFileCap.
HandedFile readHandedFile(const std::string& path);

/// Strips a leading UTF-8 byte-order mark.
std::string_view withoutBom(std::string_view text);

}  // namespace tw
