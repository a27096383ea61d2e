#pragma once
// A fresh folder of its own for one test, under GoogleTest's temporary
// folder with a unique name (several test runs share the machine), removed
// with everything in it when the object goes.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tw::testing_support {

class TempDir {
public:
    explicit TempDir(std::string_view name) {
        std::string pattern =
            (std::filesystem::path(::testing::TempDir()) / ("tarnwell-" + std::string(name) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder " << pattern;
        else path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

}  // namespace tw::testing_support
