// Level link codes: every shipped and generated level goes there and back
// unchanged and short, and anything else (cut, changed, crafted or random)
// is refused with a reason, never taken for a level.

#include "design/LevelCode.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "design/Generator.h"
#include "design/SeededRandom.h"

namespace tw::design {
namespace {

constexpr std::size_t kLinkBudget = 120;  // characters a shared link may spend on its code

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    return text.str();
}

std::vector<std::string> shippedNames() {
    std::vector<std::string> names;
    for (int s = 1; s <= kSectionCount; ++s)
        for (int n = 1; n <= kLevelsPerSection; ++n) names.push_back(levelName(s, n));
    return names;
}

// The shipped level as the board reads it, from its file.
LevelDoc shipped(const std::string& name) {
    const std::string text = readFile(std::string(TARNWELL_LEVELS) + "/" + name);
    std::string why;
    EXPECT_TRUE(loadLevelText(text, name, &why)) << why;
    return loadedLevel();
}

const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// A code written by hand, the way the format is described: version '1',
// then base64url (no padding) of the kind byte, the payload `bits` ('0' and
// '1', spaces ignored, zeros to the byte) and FNV-1a 32 (big-endian) of the
// version character and every byte before it. Lets a test craft codes whose
// checksum holds but whose content is bad.
std::string craft(std::uint8_t kind, const std::string& bits) {
    std::vector<std::uint8_t> bytes{kind};
    int used = 8;
    for (char c : bits) {
        if (c == ' ') continue;
        if (used == 8) bytes.push_back(0), used = 0;
        if (c == '1') bytes.back() |= static_cast<std::uint8_t>(0x80u >> used);
        ++used;
    }
    std::uint32_t h = 2166136261u;
    auto mix = [&h](std::uint8_t b) {
        h ^= b;
        h *= 16777619u;
    };
    mix('1');
    for (std::uint8_t b : bytes) mix(b);
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<std::uint8_t>(h >> s));
    std::string out = "1";
    int held = 0;
    std::uint32_t acc = 0;
    for (std::uint8_t b : bytes) {
        acc = (acc << 8) | b;
        held += 8;
        while (held >= 6) {
            held -= 6;
            out += kAlphabet[(acc >> held) & 63u];
        }
    }
    if (held > 0) out += kAlphabet[(acc << (6 - held)) & 63u];
    return out;
}

std::string zeros(std::size_t n) { return std::string(n, '0'); }

bool refused(const std::string& code) {
    std::string why;
    const auto decoded = decodeLevel(code, &why);
    return !decoded && !why.empty();
}

TEST(LevelCode, EveryShippedLevelGoesThereAndBackWithinTheBudget) {
    std::size_t longest = 0;
    for (const std::string& name : shippedNames()) {
        SCOPED_TRACE(name);
        const LevelDoc level = shipped(name);
        const std::string code = encodeLevel(level);
        longest = std::max(longest, code.size());
        EXPECT_LE(code.size(), kLinkBudget);
        std::string why;
        const auto decoded = decodeLevel(code, &why);
        ASSERT_TRUE(decoded.has_value()) << why;
        EXPECT_FALSE(decoded->generated.has_value());
        EXPECT_EQ(levelText(decoded->level), levelText(level));
        EXPECT_EQ(encodeLevel(decoded->level), code);
    }
    printf("longest shipped level code: %zu characters\n", longest);
}

// Generated levels as their packed cells, the longer of their two codes:
// every kind in every section, small boards and full ones, limits and all.
TEST(LevelCode, ThousandGeneratedLevelsPackWithinTheBudget) {
    std::size_t longest = 0;
    int measured = 0, asked = 0;
    for (const std::string& kind : levelKinds())
        for (int section = 1; section <= kSectionCount; ++section) {
            // An endless difficulty is the same puzzle in every section.
            if (section > 1 && kind.rfind("endless-", 0) == 0) continue;
            auto spec = kindSpec(kind, section);
            ASSERT_TRUE(spec.has_value());
            // Few tries: any candidate the generator keeps is a level it
            // could give; the test wants many boards, not particular ones.
            spec->maxTries = 8;
            ++asked;
            int made25 = 0;  // 25 levels of each kind and section
            for (std::uint64_t seed = 1; made25 < 25 && seed <= 400; ++seed) {
                const auto made = generate(*spec, seed);
                if (!made) continue;
                ++made25;
                ++measured;
                const std::string code = encodeLevel(made->level);
                longest = std::max(longest, code.size());
                ASSERT_LE(code.size(), kLinkBudget) << kind << " section " << section << " seed " << seed;
                const auto decoded = decodeLevel(code);
                ASSERT_TRUE(decoded.has_value());
                EXPECT_EQ(levelText(decoded->level), levelText(made->level));
            }
        }
    EXPECT_EQ(measured, 25 * asked);
    printf("longest generated level code: %zu characters\n", longest);
}

TEST(LevelCode, GeneratedLevelsTravelAsTheirRequest) {
    for (const std::string& kind : levelKinds())
        for (int section = 1; section <= kSectionCount; ++section) {
            const GeneratedRequest request{kind, section, static_cast<std::uint64_t>(section * 100 + 7)};
            SCOPED_TRACE(kind + " section " + std::to_string(section));
            const std::string code = encodeGenerated(request);
            EXPECT_LE(code.size(), kLinkBudget);
            const auto made = generate(*kindSpec(kind, section), request.seed);
            ASSERT_TRUE(made.has_value());
            std::string why;
            const auto decoded = decodeLevel(code, &why);
            ASSERT_TRUE(decoded.has_value()) << why;
            ASSERT_TRUE(decoded->generated.has_value());
            EXPECT_EQ(decoded->generated->kind, kind);
            EXPECT_EQ(decoded->generated->section, section);
            EXPECT_EQ(decoded->generated->seed, request.seed);
            EXPECT_EQ(levelText(decoded->level), levelText(made->level));
        }
    // Any seed at all, the largest included, fits.
    const std::string widest = encodeGenerated({"combined", 4, UINT64_MAX});
    EXPECT_LE(widest.size(), 24u);
    EXPECT_EQ(encodeGenerated({"no-such-kind", 1, 1}), "");
    EXPECT_EQ(encodeGenerated({"section", 0, 1}), "");
    EXPECT_EQ(encodeGenerated({"section", 5, 1}), "");
}

// Every member of a document at its widest still makes a code within the
// reader's cap, and one the reader takes back exactly; limits below 1 are
// no limits, as in the document's text.
TEST(LevelCode, EveryDocumentFitsTheCap) {
    LevelDoc widest;
    widest.turn = INT_MAX;
    widest.time = INT_MAX;
    for (int i = 0; i < kCellCount; ++i)
        widest.cells[static_cast<std::size_t>(i)] = {14, INT_MIN, true, true, true, INT_MIN, true, INT_MIN};
    const std::string code = encodeLevel(widest);
    EXPECT_LE(code.size(), kMaxCodeLength);
    std::string why;
    const auto decoded = decodeLevel(code, &why);
    ASSERT_TRUE(decoded.has_value()) << why;
    EXPECT_EQ(levelText(decoded->level), levelText(widest));

    LevelDoc odd = shipped("lv1_1");
    odd.turn = -4;
    odd.cells[0] = {0, 7, false, false, true, 0, false, -2};  // an empty cell with leftovers: kept
    odd.cells[31].soilID = 3;                                 // never on the board: not written
    LevelDoc plain = odd;
    plain.turn = 0;
    plain.cells[31] = {};
    EXPECT_EQ(encodeLevel(odd), encodeLevel(plain));
    const auto back = decodeLevel(encodeLevel(odd));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(levelText(back->level), levelText(odd));
}

TEST(LevelCode, RefusesBadCodesWithAReason) {
    const std::string good = encodeLevel(shipped("lv2_7"));
    LevelDoc noTile = shipped("lv2_7");
    noTile.cells[12].soilID = 15;  // names no template
    LevelDoc bare;                 // no spring, no sprout, but a valid document: taken
    // The cells' bits: a move limit, a time limit, 33 cells' marks, then
    // each marked cell; the generated bits: kind, section, seed.
    const std::string bareBits = "0 0" + zeros(33);
    const std::string oneCell = "0 0 1" + zeros(32);
    std::string loose = craft(0, bareBits);
    loose.back() = kAlphabet[(std::string(kAlphabet).find(loose.back())) | 1u];
    std::string nineGroups = "1";
    for (int g = 0; g < 8; ++g) nineGroups += " 1 1111";
    nineGroups += " 0 0001 0" + zeros(33);
    struct Case {
        const char* name;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"version alone", "1"},
        {"a newer version", "2" + good.substr(1)},
        {"no version character", "!" + good.substr(1)},
        {"padding", good + "="},
        {"a character outside base64url", good.substr(0, 10) + "+" + good.substr(11)},
        {"white space", good + " "},
        {"a length no bytes make", good + "A"},
        {"unused bits set in the last character", loose},
        {"oversize", "1" + std::string(kMaxCodeLength, 'A')},
        {"far oversize", std::string(1u << 20, '1')},
        {"kind byte missing", craft(0, "").substr(0, 7)},
        {"an unknown payload kind", craft(2, bareBits)},
        {"cells cut short", craft(0, "0 0 111111")},
        {"cells with a byte over", craft(0, bareBits + " 00000000")},
        {"cells with padding set", craft(0, bareBits + " 00001")},
        {"a limit of zero", craft(0, "1 0 0000 0" + zeros(33))},
        {"a limit of nine groups", craft(0, nineGroups)},
        {"a blank cell marked", craft(0, oneCell + " 0000 000 1")},
        {"a plain cell written long", craft(0, oneCell + " 0010 000 0 0000 000 000")},
        {"a small soilID escaped", craft(0, oneCell + " 1111 0 0010 000 1")},
        {"a generated kind not known", craft(1, "0 1110 0 0001 0 0001")},  // 14: one past the kinds
        {"a generated section 0", craft(1, "0 0000 0 0000 0 0001")},
        {"a generated section 5", craft(1, "0 0000 0 0101 0 0001")},
        {"a number with a needless group", craft(1, "1 0000 0 0000 0 0001 0 0001")},
        {"a generated request cut short", craft(1, "0 0000")},
        {"a level that fails validation", encodeLevel(noTile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(decodeLevel(c.code, &why).has_value());
        EXPECT_FALSE(why.empty());
    }
    std::string why;
    EXPECT_TRUE(decodeLevel(encodeLevel(bare), &why).has_value()) << why;
    // The hand-written layout is the encoder's.
    EXPECT_EQ(encodeLevel(bare), craft(0, bareBits));
    EXPECT_EQ(encodeGenerated({levelKinds()[0], 1, 1}), craft(1, "0 0000 0 0001 0 0001"));
    EXPECT_STREQ(kBadCodeText, "This puzzle link is damaged or from a newer version");
}

// A link cut anywhere, or with any one character changed, is refused: the
// checksum sees it, and the strict layout sees what it could miss.
TEST(LevelCode, RefusesEveryTruncationAndEverySingleChange) {
    const std::vector<std::string> codes = {encodeLevel(shipped("lv1_1")), encodeLevel(shipped("lv4_30")),
                                            encodeGenerated({"pump-tutorial", 2, 42})};
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_=+/ .%";
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(decodeLevel(code).has_value());
        for (std::size_t n = 0; n < code.size(); ++n) EXPECT_TRUE(refused(code.substr(0, n))) << n;
        for (std::size_t i = 0; i < code.size(); ++i)
            for (char c : alphabet) {
                if (c == code[i]) continue;
                std::string changed = code;
                changed[i] = c;
                EXPECT_TRUE(refused(changed)) << changed;
            }
    }
}

TEST(LevelCode, RefusesRandomStrings) {
    SeededRandom rng(20261231);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    for (int k = 0; k < 10000; ++k) {
        std::string s;
        const int length = rng.below(160);
        for (int i = 0; i < length; ++i) {
            // Mostly the code's own alphabet behind the right version, so
            // most strings reach the checksum; some are any bytes at all.
            if (k % 8 == 0) s += static_cast<char>(rng.below(256));
            else s += i == 0 && rng.chance(3, 4) ? '1' : alphabet[static_cast<std::size_t>(rng.below(64))];
        }
        EXPECT_TRUE(refused(s)) << s;
    }
}

}  // namespace
}  // namespace tw::design
