/*
 * Turns a level, or a request to the generator, into a short text code and back. Encoding packs
 * the fields into a bit stream, puts a kind byte before it and seals both with a checksum as
 * base64url behind a version character. Decoding undoes this in reverse and stops at the first
 * step that fails, so the payload is read only once the checksum matches. The writing and reading
 * functions mirror one another in field order and width, so a change to one side needs the same
 * change on the other.
 */
#include "design/LevelCode.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "design/Generator.h"

namespace tw::design {

namespace {

// The layout, written once: docs/levels.md ("Levels as links") describes it.
constexpr char kVersion = '1';
// The kind byte's values are stored in codes, so renumbering them would make existing links read
// as the other payload.
constexpr std::uint8_t kCellsPayload = 0;
constexpr std::uint8_t kGeneratedPayload = 1;
// Must match the four bytes sealLevelCode appends, the width of fnv1a32's result.
constexpr std::size_t kChecksumBytes = 4;
// Field widths of a cell; a value that does not fit below the all-ones
// pattern is written as all ones and then as a number.
constexpr int kSoilBits = 4;      // soilID 0..14
constexpr int kRotationBits = 3;  // rotation 0..6
constexpr int kColourBits = 3;    // purifierID, polutionID 0..6
static_assert(kDoorTemplate < (1 << kSoilBits), "every template's soilID fits its field");
// A number is written four bits at a time, lowest first, each group behind
// a bit that says another follows: 16 groups hold any 64 bits, 8 any 32.
constexpr int kGroupBits = 4;
constexpr int kGroups32 = 8;
constexpr int kGroups64 = 16;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The inverse of kAlphabet, -1 for a character outside it: 'b' gives 27. The two must change
// together.
int alphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

// The version goes into the sum first because it stands outside the base64 text: the same bytes
// behind another version character then give another checksum.
std::uint32_t fnv1a32(char version, const std::uint8_t* bytes, std::size_t n) {
    std::uint32_t h = 2166136261u;
    auto mix = [&h](std::uint8_t b) {
        h ^= b;
        h *= 16777619u;
    };
    mix(static_cast<std::uint8_t>(version));
    for (std::size_t i = 0; i < n; ++i) mix(bytes[i]);
    return h;
}

// Folds the sign into the lowest bit so that small negatives stay short: 0, -1, 1, -2 become 0, 1,
// 2, 3. Working unsigned keeps the shift defined even for INT_MIN.
std::uint32_t zigzag(int v) {
    const auto u = static_cast<std::uint32_t>(v);
    return (u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u);
}

// Undoes zigzag: 5 gives 2 with every bit flipped, which is -3.
int unzigzag(std::uint32_t u) {
    const std::uint32_t v = (u >> 1) ^ (0u - (u & 1u));
    return static_cast<int>(v);
}

class BitWriter {
public:
    // Appends the low `n` bits of `v`, highest first.
    void put(std::uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            // A byte is added only when a bit needs it, already zero, so the unused end of the
            // last byte is zero padding of at most seven bits, as BitReader::finish expects.
            if (used_ == 0) bytes_.push_back(0);
            if ((v >> i) & 1u) bytes_.back() |= static_cast<std::uint8_t>(0x80u >> used_);
            used_ = (used_ + 1) % 8;
        }
    }
    void putBit(bool b) { put(b ? 1 : 0, 1); }
    // A number in as few groups as hold it (at least one).
    void putNumber(std::uint64_t v) {
        // The test comes last so that zero still writes one group. 20 is 0x14: group 4 goes out
        // behind a 1, then group 1 behind a 0, ten bits in all.
        do {
            const std::uint64_t group = v & ((1u << kGroupBits) - 1);
            v >>= kGroupBits;
            putBit(v != 0);
            put(group, kGroupBits);
        } while (v != 0);
    }
    // A small field: `bits` wide when the value fits below all ones.
    void putField(int v, int bits) {
        // All ones marks a value that does not fit. In three bits, 6 is written as 110, while -1
        // becomes 111 followed by zigzag's 1 as a number.
        const int escape = (1 << bits) - 1;
        if (v >= 0 && v < escape) {
            put(static_cast<std::uint64_t>(v), bits);
        } else {
            put(static_cast<std::uint64_t>(escape), bits);
            putNumber(zigzag(v));
        }
    }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    int used_ = 0;  // bits used in the last byte; 0: it is full (or none)
};

// Reads what BitWriter wrote and refuses every other way of writing the
// same thing, so that each level has exactly one code. Once a read fails,
// every later read fails too.
class BitReader {
public:
    BitReader(const std::uint8_t* bytes, std::size_t n) : bytes_(bytes), bits_(n * 8) {}

    bool ok() const { return ok_; }
    // The first reason is kept, since get() calls this again on each read after a failure and
    // would otherwise replace it with its own.
    void fail(const char* why) {
        if (ok_) why_ = why;
        ok_ = false;
    }
    const char* why() const { return why_; }

    std::uint64_t get(int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            // Testing ok_ here makes a failure stick, so callers can read a whole record of zeros
            // and check ok() once at the end.
            if (!ok_ || pos_ >= bits_) {
                fail("it ends early");
                return 0;
            }
            v = (v << 1) | ((bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1u);
            ++pos_;
        }
        return v;
    }
    bool getBit() { return get(1) != 0; }
    // Group g lands at bit 4g; with at most 16 groups the largest shift is 60, within the 64 bits.
    std::uint64_t getNumber(int maxGroups) {
        std::uint64_t v = 0;
        for (int g = 0; g < maxGroups; ++g) {
            const bool more = getBit();
            const std::uint64_t group = get(kGroupBits);
            v |= group << (g * kGroupBits);
            if (!ok_) return 0;
            if (!more) {
                // A zero top group adds nothing: 4 followed by an empty group is still 4. Zero
                // itself is allowed as a lone first group.
                if (g > 0 && group == 0) fail("a number has a needless group");
                return v;
            }
        }
        fail("a number is too long");
        return 0;
    }
    int getField(int bits) {
        const int escape = (1 << bits) - 1;
        const int direct = static_cast<int>(get(bits));
        if (direct != escape) return direct;
        const std::uint64_t u = getNumber(kGroups32);
        if (u > 0xFFFFFFFFu) fail("a member is out of range");
        const int v = unzigzag(static_cast<std::uint32_t>(u));
        // Values below the escape belong in the short form; only negatives and values from the
        // escape up may come this way.
        if (v >= 0 && v < escape) fail("a member is written long");
        return v;
    }
    // Only zero bits may pad the last byte.
    void finish() {
        if (!ok_) return;
        // Padding never fills a whole byte, so eight or more bits left over mean extra data.
        if (bits_ - pos_ >= 8) fail("it runs on after the level");
        while (ok_ && pos_ < bits_)
            if (getBit()) fail("its padding is not zero");
    }

private:
    const std::uint8_t* bytes_;
    std::size_t bits_;
    std::size_t pos_ = 0;
    bool ok_ = true;
    const char* why_ = "";
};

// Zero and negative limits both cost a single 0 bit, and getLimit reads them back as 0.
void putLimit(BitWriter& w, int limit) {
    w.putBit(limit > 0);
    if (limit > 0) w.putNumber(static_cast<std::uint64_t>(limit));
}

int getLimit(BitReader& r) {
    if (!r.getBit()) return 0;
    const std::uint64_t v = r.getNumber(kGroups32);
    // A set flag followed by 0 is refused because putLimit writes no limit as a clear flag. Eight
    // groups can also hold more than an int does.
    if (v < 1 || v > static_cast<std::uint64_t>(INT_MAX)) r.fail("a limit is out of range");
    return static_cast<int>(v);
}

// A blank cell leaves nothing but its mark bit, so a member added to the cell must be tested here
// too, or its value is lost in cells otherwise blank.
bool isBlank(const LevelCell& c) {
    return c.soilID == 0 && c.rotation == 0 && !c.hasWater && !c.isEnd && !c.hasPurifier && c.purifierID == 0 &&
           !c.hasPolution && c.polutionID == 0;
}

// Most tiles carry nothing: no flag, no colour.
bool isPlain(const LevelCell& c) {
    return !c.hasWater && !c.isEnd && !c.hasPurifier && c.purifierID == 0 && !c.hasPolution && c.polutionID == 0;
}

// The limits come first, then one mark bit for each usable cell, then the records of the marked
// cells in the same order. Unused cells take no bit, so which cells isUnusedCell picks is part of
// the layout.
void putCells(BitWriter& w, const LevelDoc& level) {
    putLimit(w, level.turn);
    putLimit(w, level.time);
    for (int i = 0; i < kCellCount; ++i)
        if (!isUnusedCell(i)) w.putBit(!isBlank(level.cells[static_cast<std::size_t>(i)]));
    for (int i = 0; i < kCellCount; ++i) {
        const LevelCell& c = level.cells[static_cast<std::size_t>(i)];
        if (isUnusedCell(i) || isBlank(c)) continue;
        w.putField(c.soilID, kSoilBits);
        w.putField(c.rotation, kRotationBits);
        // A plain cell ends here, at 4 + 3 + 1 = 8 bits when its fields fit; a cell that carries
        // something takes ten more.
        w.putBit(isPlain(c));
        if (isPlain(c)) continue;
        w.putBit(c.hasWater);
        w.putBit(c.isEnd);
        w.putBit(c.hasPurifier);
        w.putBit(c.hasPolution);
        w.putField(c.purifierID, kColourBits);
        w.putField(c.polutionID, kColourBits);
    }
}

// Reads in putCells' order. The level means something only if the reader is still ok() afterwards.
LevelDoc getCells(BitReader& r) {
    LevelDoc level;
    level.turn = getLimit(r);
    level.time = getLimit(r);
    std::array<bool, kCellCount> marked{};
    for (int i = 0; i < kCellCount; ++i)
        if (!isUnusedCell(i)) marked[static_cast<std::size_t>(i)] = r.getBit();
    for (int i = 0; i < kCellCount && r.ok(); ++i) {
        if (!marked[static_cast<std::size_t>(i)]) continue;
        LevelCell& c = level.cells[static_cast<std::size_t>(i)];
        c.soilID = r.getField(kSoilBits);
        c.rotation = r.getField(kRotationBits);
        if (!r.getBit()) {
            c.hasWater = r.getBit();
            c.isEnd = r.getBit();
            c.hasPurifier = r.getBit();
            c.hasPolution = r.getBit();
            c.purifierID = r.getField(kColourBits);
            c.polutionID = r.getField(kColourBits);
            // After a failed read the zeros may look plain or blank as well, but fail() keeps the
            // earlier reason.
            if (isPlain(c)) r.fail("a plain cell is written long");
        }
        if (isBlank(c)) r.fail("a blank cell is written");
    }
    return level;
}

// This index is what a code stores, so reordering levelKinds() would change the meaning of
// existing links.
int kindIndex(const std::string& kind) {
    const auto& kinds = levelKinds();
    for (std::size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k] == kind) return static_cast<int>(k);
    return -1;
}

// The kind byte and the payload, sealed.
std::string finishCode(std::uint8_t kind, BitWriter& payload) {
    std::vector<std::uint8_t> bytes{kind};
    bytes.insert(bytes.end(), payload.bytes().begin(), payload.bytes().end());
    return sealLevelCode(bytes);
}

// The bytes of base64url text, refusing padding, stray characters and
// unused bits that are not zero (so each byte string has one spelling).
std::optional<std::vector<std::uint8_t>> fromBase64(const std::string& text, std::size_t from) {
    const std::size_t n = text.size() - from;
    // A lone last character carries six bits, too few for a byte; two left over give one byte and
    // three give two.
    if (n % 4 == 1) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(n * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const int v = alphabetIndex(text[i]);
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(acc >> bits));
            // Dropping the bits already taken keeps acc small and leaves just the unused tail for
            // the test after the loop.
            acc &= (1u << bits) - 1;
        }
    }
    if (acc != 0) return std::nullopt;
    return bytes;
}

std::optional<DecodedLevel> refuse(std::string* why, const std::string& reason) {
    if (why) *why = "the link's code " + reason;
    return std::nullopt;
}

}  // namespace

// The version character, then the kind byte, the payload and the checksum
// as base64url.
std::string sealLevelCode(const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> bytes = body;
    const std::uint32_t sum = fnv1a32(kVersion, bytes.data(), bytes.size());
    // Highest byte first, the order in which decodeLevel puts the sum together again.
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<std::uint8_t>(sum >> s));
    std::string code(1, kVersion);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        // A short last group is filled with zero bits and written as n + 1 characters without
        // padding: one byte gives two characters, two give three.
        for (std::size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? bytes[i + k] : 0u);
        for (std::size_t k = 0; k <= n; ++k) code += kAlphabet[(v >> (18 - 6 * k)) & 63u];
    }
    return code;
}

std::string encodeLevel(const LevelDoc& level) {
    BitWriter w;
    putCells(w, level);
    return finishCode(kCellsPayload, w);
}

std::string encodeGenerated(const GeneratedRequest& request) {
    const int kind = kindIndex(request.kind);
    // An unknown kind or a section out of range gives an empty string, which decodeLevel refuses.
    if (kind < 0 || request.section < 1 || request.section > kSectionCount) return {};
    BitWriter w;
    w.putNumber(static_cast<std::uint64_t>(kind));
    w.putNumber(static_cast<std::uint64_t>(request.section));
    w.putNumber(request.seed);
    return finishCode(kGeneratedPayload, w);
}

std::optional<DecodedLevel> decodeLevel(const std::string& code, std::string* why) {
    if (code.empty()) return refuse(why, "is empty");
    if (code.size() > kMaxCodeLength) return refuse(why, "is longer than any level's");
    if (code[0] != kVersion)
        return refuse(why, alphabetIndex(code[0]) >= 0 ? "is of another version" : "has no version");
    const auto bytes = fromBase64(code, 1);
    if (!bytes) return refuse(why, "is not base64url");
    // Also guarantees a kind byte before the checksum, so that body - 1 below cannot wrap around.
    if (bytes->size() < 1 + kChecksumBytes) return refuse(why, "is too short");
    const std::size_t body = bytes->size() - kChecksumBytes;
    std::uint32_t stored = 0;
    for (std::size_t k = 0; k < kChecksumBytes; ++k) stored = (stored << 8) | (*bytes)[body + k];
    if (fnv1a32(kVersion, bytes->data(), body) != stored) return refuse(why, "fails its checksum");

    BitReader r(bytes->data() + 1, body - 1);
    DecodedLevel out;
    const std::uint8_t kind = (*bytes)[0];
    if (kind == kCellsPayload) {
        out.level = getCells(r);
        r.finish();
        if (!r.ok()) return refuse(why, std::string("is not a level: ") + r.why());
    } else if (kind == kGeneratedPayload) {
        // Two groups hold an index up to 255 and one group a section up to 15; growing either list
        // past that means raising these counts.
        const std::uint64_t index = r.getNumber(2);
        const std::uint64_t section = r.getNumber(1);
        const std::uint64_t seed = r.getNumber(kGroups64);
        r.finish();
        if (!r.ok()) return refuse(why, std::string("is not a level: ") + r.why());
        if (index >= levelKinds().size() || section < 1 || section > static_cast<std::uint64_t>(kSectionCount))
            return refuse(why, "names a kind of level this game does not make");
        // The level is made anew from the seed, not carried in the code, so a change in what the
        // generator makes changes what such a link opens.
        GeneratedRequest request{levelKinds()[index], static_cast<int>(section), seed};
        const auto spec = kindSpec(request.kind, request.section);
        const auto made = spec ? generate(*spec, seed) : std::nullopt;
        if (!made) return refuse(why, "asks for a level the generator does not make");
        out.level = made->level;
        out.generated = request;
    } else {
        return refuse(why, "holds a payload of another version");
    }
    // Both kinds of payload pass this check: a well-formed code can still hold values no level
    // allows, since an escaped field carries any int.
    std::string invalid;
    if (!checkLevelText(levelText(out.level), "link", &invalid)) return refuse(why, "holds a bad level: " + invalid);
    return out;
}

}  // namespace tw::design
