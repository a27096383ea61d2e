#pragma once
// The 120 shipped level documents, read once from the source tree, for the
// benchmarks that measure the design layer on them.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/LevelValidation.h"

namespace tw::bench {

struct Shipped {
    std::string name;  // "lv2_7"
    std::string text;  // the document as shipped
};

/// Every shipped level in play order.
inline const std::vector<Shipped>& shippedLevels() {
    static const std::vector<Shipped> levels = [] {
        std::vector<Shipped> out;
        for (int section = 1; section <= kSectionCount; ++section)
            for (int level = 1; level <= kLevelsPerSection; ++level) {
                const std::string name = tw::levelName(section, level);
                std::ifstream file(std::string(TARNWELL_LEVELS) + "/" + name, std::ios::binary);
                std::stringstream text;
                text << file.rdbuf();
                out.push_back({name, text.str()});
            }
        return out;
    }();
    return levels;
}

}  // namespace tw::bench
