#include "board/SoilTemplates.h"

#include <algorithm>
#include <cmath>

#include "board/Hex.h"
#include "board/Soil.h"
#include "data/LevelValidation.h"
#include "platform/JsonWriter.h"

namespace tw {

namespace {

// Tile size in board units: neighbouring centres are 115 apart across and
// 131 apart down, which a flat-topped hexagon of radius 76 fills.
constexpr float kRadius = 76.0f;

// Where on the tile the middle of side `side` lies, in the unturned frame.
Vec3 sideMidpoint(int side, float distance) {
    const float angle = 90.0f - 60.0f * static_cast<float>(side);  // side 0 straight up
    const float rad = angle * 3.14159265f / 180.0f;
    return Vec3{distance * std::cos(rad), distance * std::sin(rad), 0};
}

Node& sprite(Node& parent, const std::string& name, const std::string& picture, bool shown = true) {
    Node& n = parent.addChild(name);
    n.sprite = Sprite{picture, {}};
    n.setShown(shown);
    return n;
}

}  // namespace

const std::vector<SoilTemplate>& soilTemplates() {
    static const std::vector<SoilTemplate> list = {
        {0, 0, {}, false, false, "empty cell", "empty"},
        {1, 0, {0}, false, true, "end: a sprout, or a water source when it starts wet", "end"},
        {2, 2, {0, 3}, false, true, "straight", "straight"},
        {3, 3, {0, 1}, false, true, "sharp bend", "bend-sharp"},
        {4, 4, {0, 2}, false, true, "wide bend", "bend-wide"},
        {5, 5, {0, 2, 4}, false, true, "three-way star", "star"},
        {6, 6, {5, 0, 1}, false, true, "three-way fan", "fan3"},
        {7, 7, {0, 1, 3}, false, true, "straight with a branch to the right", "branch-right"},
        {8, 8, {0, 3, 5}, false, true, "straight with a branch to the left", "branch-left"},
        {9, 9, {0, 1, 3, 4}, false, true, "crossing", "cross"},
        {10, 10, {5, 0, 1, 2}, false, true, "four-way fan", "fan4"},
        {11, 11, {0, 1, 2, 4}, false, true, "four-way hook", "hook4"},
        {12, 0, {0}, false, true, "spring: a water source with its own look", "spring"},
        {13, 0, {}, false, false, "stone: fills a cell, carries nothing", "stone"},
        {14, 14, {0}, false, true, "door: shares its water with every other door", "door"},
    };
    return list;
}

int SoilTemplate::period() const {
    if (openings.empty()) return 1;
    for (int p : {1, 2, 3}) {
        if (6 % p != 0) continue;
        std::vector<int> a = openings, b;
        for (int s : openings) b.push_back(facing(s, p));
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a == b) return p;
    }
    return 6;
}

std::unique_ptr<Node> SoilTemplate::build() const {
    auto root = std::make_unique<Node>("soil" + std::to_string(index));
    Soil& soil = root->addComponent<Soil>();
    soil.soilID = soilID;
    soil.isEnd = isEnd;
    soil.templateIndex = index;

    // The tap target is the cell's hexagon, so a tap near a corner turns
    // the tile under the finger and never its neighbour.
    root->button = Button{};
    root->button->width = kCellWidth;
    root->button->height = kCellHeight;
    root->button->hexagon = true;
    root->button->onClick = [&soil] { soil.rotate(); };

    if (index == 0) return root;  // an empty cell has no parts

    Node& dry = sprite(*root, "noWaterImg", art + "-dry");
    sprite(dry, "extra", "extra-dry", false);
    Node& wet = sprite(*root, "hasWaterImg", art + "-wet", false);
    sprite(wet, "extra", "extra-wet", false);

    if (overlay) {
        // One marker per opening, each painting the water along its arm.
        Node& dirty = root->addChild("dirty");
        for (std::size_t k = 0; k < openings.size(); ++k) {
            Node& marker = dirty.addChild("dirty" + std::to_string(k + 1));
            marker.setShown(false);
            Node& stream = sprite(marker, "stream", "dirty-black");
            stream.position = sideMidpoint(openings[k], kRadius * 0.45f);
            stream.rotation = -60.0f * static_cast<float>(openings[k]);
        }
        // Every tile that carries water can be made a pump or a purifier.
        Node& pump = sprite(*root, "polution", "dirty-pump-black", false);
        pump.spin = Spin{};
        Node& cleaner = sprite(*root, "purifier", "purifier-black", false);
        cleaner.spin = Spin{};
    }

    if (index == kEndTemplate) {
        Node& sprout = root->addChild("sproutImg");
        sprout.setShown(false);
        sprite(sprout, "dry", "sprout-dry");
        sprite(sprout, "fresh", "sprout-fresh", false);
        // The leaves that open when the level is won; the play screen shows them.
        sprite(sprout, "bloom", "sprout-bloom", false);
    }

    if (soilID == kDoorTemplate) {
        Node& f = sprite(*root, "fan", "fan");
        f.spin = Spin{};
    }

    if (!openings.empty()) {
        Node& boxes = root->addChild("collisionCheck");
        for (std::size_t k = 0; k < openings.size(); ++k) {
            Node& box = boxes.addChild("opening" + std::to_string(k + 1));
            box.opening = Opening{openings[k]};
            box.position = sideMidpoint(openings[k], kRadius * 0.85f);
        }
    }

    soil.bindParts();
    return root;
}

namespace {

// The templates as one array, a template to a line; the turning period only
// in the board form, so the plain table reads as it always has.
void writeTemplates(JsonWriter& out, bool withPeriod) {
    out.beginArray(JsonWriter::Layout::Lines);
    for (const SoilTemplate& s : soilTemplates()) {
        out.beginObject().member("index", s.index).member("soilID", s.soilID).list("openings", s.openings);
        out.member("isEnd", s.isEnd).member("overlay", s.overlay).member("name", s.name);
        if (withPeriod) out.member("period", s.period());
        out.endObject();
    }
    out.endArray();
}

}  // namespace

std::string soilTemplatesJson() {
    JsonWriter out;
    writeTemplates(out, false);
    return out.str() + "\n";
}

std::string boardGeometryJson() {
    JsonWriter out;
    out.beginObject().key("templates");
    writeTemplates(out, true);
    out.key("board").beginObject().member("columns", kColumns).member("rows", kRows).key("cells").beginArray(JsonWriter::Layout::Lines);
    for (int i = 0; i < kCellCount; ++i) {
        const Vec3 c = cellCentre(i);
        std::vector<int> across;
        for (int side = 0; side < 6; ++side) across.push_back(neighbourAcross(i, side));
        out.beginObject().member("cell", i).member("unused", isUnusedCell(i));
        out.key("centre").beginArray().value(c.x).value(c.y).endArray();
        out.list("neighbours", across).endObject();
    }
    out.endArray().endObject().endObject();
    return out.str() + "\n";
}

}  // namespace tw
