/*
 * Turns the text of a script into checked commands, then plays them in order against a running
 * App. Parsing settles verbs and argument shapes first, so the run phase indexes args and converts
 * numbers without testing them again; a Command must pass parseScript before it reaches a Runner.
 * Input enters through App calls or Host events, and frames of fixed length follow so the game can
 * react before the next command. Failures travel upwards as text, empty meaning success, and gain
 * their line number last.
 */
#include "drive/DriveScript.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <sstream>

#include "platform/App.h"
#include "platform/Json.h"
#include "play/GameScript.h"
#include "platform/JsonWriter.h"
#include "platform/Transform.h"

namespace tw::drive {

namespace {

// A word together with where it stopped, so that parseScript can cut the raw remainder of the line
// after a given word, inner spacing included.
struct Token {
    std::string text;
    std::size_t end = 0;  // offset just past the token in its line
};

std::vector<Token> tokens(const std::string& line) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // Trailing blanks leave start at the end of the line with nothing after it; the test keeps
        // that from becoming an empty token.
        if (i > start) out.push_back({line.substr(start, i - start), i});
    }
    return out;
}

std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool number(const std::string& text, float& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    float v = std::strtof(begin, &end);
    // The whole word must be a finite number: "1.5s" stops at the s, "nan" and "inf" parse but are
    // not finite, and an overflowing value comes back infinite. On failure out keeps its old
    // value.
    if (end == begin || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool count(const std::string& text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // An overflowing number needs no errno check, because strtol clamps it to the largest or
    // smallest long and the range 0 to 1000000 then rejects it.
    if (text.empty() || *end != '\0' || v < 0 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

// What a line's arguments must look like; empty when they fit.
std::string checkArgs(const Command& c) {
    // A verb accepted here must also have a branch in Runner::runOne, which treats whatever it
    // does not recognise as expect.
    const auto n = c.args.size();
    float f = 0;
    int k = 0;
    if (c.verb == "wait") {
        if (n != 1 || !number(c.args[0], f) || f < 0) return "wait needs a number of seconds";
    } else if (c.verb == "tap" || c.verb == "rightclick" || c.verb == "key" || c.verb == "shot" || c.verb == "dump") {
        if (n != 1) return c.verb + " needs one argument";
    } else if (c.verb == "tapat") {
        if (n != 2 || !number(c.args[0], f) || !number(c.args[1], f)) return "tapat needs two numbers, X and Y";
    } else if (c.verb == "drag") {
        bool ok = n == 5;
        // Each pass overwrites f, so after five good numbers it holds the last one, SECONDS, and
        // the test below rejects a negative duration while leaving the coordinates free to be
        // negative.
        for (std::size_t i = 0; ok && i < n; ++i) ok = number(c.args[i], f);
        if (!ok || f < 0) return "drag needs X1 Y1 X2 Y2 SECONDS";
    } else if (c.verb == "wheel") {
        bool ok = n == 3;
        for (std::size_t i = 0; ok && i < n; ++i) ok = number(c.args[i], f);
        if (!ok) return "wheel needs X Y STEPS";
    } else if (c.verb == "tapcell") {
        if (n != 1 || !count(c.args[0], k)) return "tapcell needs a cell number";
    } else if (c.verb == "tapfewest") {
        if (n != 0) return "tapfewest takes no argument";
    } else if (c.verb == "expect") {
        if (n >= 1 && c.args[0] == "scene") {
            if (n != 2) return "expect scene needs a screen name";
        } else if (n != 2 || (c.args[1] != "active" && c.args[1] != "text" && c.args[1] != "sprite" &&
                              c.args[1] != "rotation")) {
            // The value itself is not required: "expect PATH text" alone leaves rest empty and so
            // checks for an empty label or none.
            return "expect needs PATH active|text|sprite|rotation VALUE, or scene NAME";
        } else if (c.args[1] == "active" && c.rest != "true" && c.rest != "false") {
            return "expect ... active needs true or false";
        }
    } else {
        return "unknown command " + c.verb;
    }
    return {};
}


void writeVec(JsonWriter& out, std::string_view name, const Vec3& v) {
    out.key(name).beginArray(JsonWriter::Layout::Tight).value(v.x).value(v.y).value(v.z).endArray();
}

// A node and, a line each, its children, indented by their depth.
void dumpNode(JsonWriter& out, const Node& n) {
    // Shown is the node's own flag, so a child can read active under a hidden parent. The sprite,
    // texture, text and hitBox members appear just for nodes that have them; a reader of the JSON
    // must allow for their absence.
    out.beginObject().member("name", n.name()).member("active", n.isShown());
    writeVec(out, "position", n.position);
    writeVec(out, "scale", n.scale);
    out.member("rotation", n.rotation);
    if (n.sprite) out.member("sprite", n.sprite->name);
    if (n.texture) out.member("texture", n.texture->name);
    if (n.label) out.member("text", n.label->text);
    if (n.button) out.member("hitBox", n.button->hitBox);
    out.key("children").beginArray(JsonWriter::Layout::Lines);
    for (const auto& child : n.children()) dumpNode(out, *child);
    out.endArray().endObject();
}

// A node's angle in whole degrees, brought into -359..0 so that a tile turned
// a whole turn reads as it started: tiles turn clockwise, towards negative
// angles.
int wholeTurnDegrees(float degrees) {
    // The remainder keeps the sign of its left side, so both directions need handling: 450 gives
    // 90 and then -270, -450 gives -90, and 360 gives 0.
    int d = static_cast<int>(std::lround(degrees)) % 360;
    return d > 0 ? d - 360 : d;
}

}  // namespace

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Other backslash pairs, and a lone backslash at the end, pass through unchanged. Skipping
        // the second character matters for an escaped backslash followed by n: it yields a
        // backslash and the letter n, not a line break.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool parseScript(std::istream& in, std::vector<Command>& out, std::string& error) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so reported numbers match the script
        // as an editor shows it.
        ++number;
        std::vector<Token> t = tokens(line);
        // Tokens drop leading blanks, so an indented '#' starts a comment too; a '#' later in the
        // line is ordinary text.
        if (t.empty() || t[0].text[0] == '#') continue;
        Command c;
        c.line = number;
        c.verb = t[0].text;
        // "expect PATH PROP VALUE": the value is the rest of the line, so
        // a label with spaces can be checked.
        const std::size_t fixed = c.verb == "expect" && t.size() > 1 && t[1].text != "scene" ? 3 : t.size();
        for (std::size_t i = 1; i < t.size() && i < fixed; ++i) c.args.push_back(t[i].text);
        // For "expect a/b text Big  red dog", fixed is 3, args are "a/b" and "text", and rest is
        // cut from the original line after "text", giving "Big  red dog" with both inner spaces.
        // Blanks around the value are lost.
        if (fixed < t.size()) c.rest = trim(line.substr(t[fixed - 1].end));
        if (std::string why = checkArgs(c); !why.empty()) {
            error = std::to_string(number) + ": " + why;
            return false;
        }
        // Commands are appended as they pass, so after a failure out still holds those read before
        // the bad line.
        out.push_back(std::move(c));
    }
    return true;
}

Node* Runner::resolve(const std::string& path) {
    // The scene is asked for at each lookup because an earlier command may have changed the
    // screen; callers here use the node before running the next frame.
    Scene* scene = app_.scene();
    if (!scene) return nullptr;
    return scene->root().findPath(path);
}

std::string Runner::rightClick(const std::string& path) {
    Node* n = resolve(path);
    if (!n) return "no node " + path + " on " + (app_.scene() ? app_.scene()->name() : std::string("no screen"));
    // Goes straight to the named node, without the check for a covering button that tapPath makes.
    app_.secondaryTap(*n);
    host_.frame(kFrameSeconds);
    return {};
}

std::string Runner::tapPath(const std::string& path) {
    Node* n = resolve(path);
    if (!n) return "no node " + path + " on " + (app_.scene() ? app_.scene()->name() : std::string("no screen"));
    // A player's finger lands on whatever is on top at that spot: a button
    // under a dialog's shade is out of reach. A hidden node, or one whose
    // hit box is off, is left to the App, where it does not react.
    Node* target = n;
    if (n->button && n->button->hitBox && n->isDrawn()) {
        const Vec3 at = worldPosition(*n);
        Node* top = findTapTarget(app_.scene()->root(), at.x, at.y);
        // With nothing hit at that point, or the node itself on top, the tap stays with the named
        // node. A covered tap is logged and still counts as success, so a script that cares must
        // follow it with an expect.
        if (top && top != n) {
            app_.log().line("tap " + path + ": covered by " + top->path() + ", which takes the tap");
            target = top;
        }
    }
    app_.tap(*target);
    host_.frame(kFrameSeconds);
    return {};
}

std::string Runner::tapFewest() {
    // A generated level has no answer written down: the play screen's own
    // solver gives it, and the taps go in at a player's pace.
    Scene* scene = app_.scene();
    GameScript* game = scene ? findComponent<GameScript>(scene->root()) : nullptr;
    if (!game) return "tapfewest: not on the play screen";
    // Solving gets at most 600 frames, 10 seconds of game time. The loop can also end by running
    // out, hence the second test below.
    for (int k = 0; k < 600 && !game->fewestTapsKnown(); ++k) host_.frame(kFrameSeconds);
    if (!game->fewestTapsKnown()) return "tapfewest: the fewest taps were not found";
    // A copy of the answer, so the frames run between taps cannot alter the list while it is being
    // walked.
    const std::vector<int> taps = game->fewestAnswer();
    for (int cell : taps) {
        if (std::string why = tapPath("board/cell" + std::to_string(cell)); !why.empty()) return why;
        // These 18 frames are 0.3 s and come on top of the one tapPath runs, so taps start 19
        // frames apart.
        for (int f = 0; f < 18; ++f) host_.frame(kFrameSeconds);
    }
    return {};
}

std::string Runner::tapAt(float x, float y) {
    // The front-end's own hit test: the topmost drawn button under the
    // point; a tap on nothing is a tap all the same.
    if (Scene* scene = app_.scene())
        if (Node* target = findTapTarget(scene->root(), x, y)) app_.tap(*target);
    // The frame runs whether or not a button was hit, so a miss takes as much game time as a hit
    // and is not reported as a failure.
    host_.frame(kFrameSeconds);
    return {};
}

std::string Runner::drag(const Command& c) {
    float v[5];
    for (int i = 0; i < 5; ++i) v[i] = std::strtof(c.args[static_cast<std::size_t>(i)].c_str(), nullptr);
    // The finger goes down, moves in even steps, one a frame, and lets go
    // where it stopped.
    const long frames = std::max(1L, std::lround(v[4] / kFrameSeconds));
    // Half a second makes 30 moves. Zero seconds still makes one, which keeps the division below
    // from dividing by zero. A Host handles pointer input in its next frame, so each phase gets a
    // frame of its own, two more than the moves.
    host_.pointer(Host::Pointer::Down, v[0], v[1]);
    host_.frame(kFrameSeconds);
    for (long i = 1; i <= frames; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(frames);
        host_.pointer(Host::Pointer::Move, v[0] + (v[2] - v[0]) * k, v[1] + (v[3] - v[1]) * k);
        host_.frame(kFrameSeconds);
    }
    host_.pointer(Host::Pointer::Up, v[2], v[3]);
    host_.frame(kFrameSeconds);
    return {};
}

std::string Runner::expect(const Command& c) {
    const std::string screen = app_.scene() ? app_.scene()->name() : std::string();
    // The word scene is reserved in first place, so a node whose path is just "scene" cannot be
    // checked.
    if (c.args[0] == "scene") {
        if (screen == c.args[1]) return {};
        return "expected screen " + c.args[1] + ", on " + (screen.empty() ? "no screen" : screen);
    }
    const std::string& path = c.args[0];
    const std::string& what = c.args[1];
    Node* n = resolve(path);
    if (!n) return "no node " + path + " on " + (screen.empty() ? "no screen" : screen);
    std::string actual;
    // A missing label or sprite reads as an empty string, not as an error. The last branch can
    // assume sprite because checkArgs admits no other property.
    if (what == "active") actual = n->isShown() ? "true" : "false";
    else if (what == "text") actual = n->label ? n->label->text : std::string();
    else if (what == "rotation") actual = std::to_string(wholeTurnDegrees(n->rotation));
    else actual = n->sprite ? n->sprite->name : std::string();
    const std::string wanted = what == "text" ? unescape(c.rest) : c.rest;
    // Compared as text, even for rotation: a tile at 90 degrees reads "-270", so a script
    // expecting "90" or "-270.0" fails.
    if (actual == wanted) return {};
    return path + " " + what + ": expected \"" + wanted + "\", found \"" + actual + "\"";
}

std::string Runner::runOne(const Command& c) {
    if (c.verb == "wait") {
        float seconds = std::strtof(c.args[0].c_str(), nullptr);
        // Rounded to the nearest frame: 0.5 s is 30 frames, while 0.005 s is 0.3 of a frame and
        // runs none.
        const long frames = std::lround(seconds / kFrameSeconds);
        for (long i = 0; i < frames; ++i) host_.frame(kFrameSeconds);
        return {};
    }
    if (c.verb == "tap") return tapPath(c.args[0]);
    if (c.verb == "rightclick") return rightClick(c.args[0]);
    if (c.verb == "tapcell") return tapPath("board/cell" + c.args[0]);
    if (c.verb == "tapfewest") return tapFewest();
    if (c.verb == "tapat") return tapAt(std::strtof(c.args[0].c_str(), nullptr), std::strtof(c.args[1].c_str(), nullptr));
    if (c.verb == "drag") return drag(c);
    if (c.verb == "wheel") {
        host_.wheel(std::strtof(c.args[0].c_str(), nullptr), std::strtof(c.args[1].c_str(), nullptr),
                    std::strtof(c.args[2].c_str(), nullptr));
        host_.frame(kFrameSeconds);
        return {};
    }
    if (c.verb == "key") {
        // Key names are known to the Host alone, so a misspelt one passes parsing and fails when
        // its line is reached.
        if (!host_.key(c.args[0])) return "unknown key " + c.args[0] + " (known: escape, back, left, right, backspace, ctrl+z)";
        host_.frame(kFrameSeconds);
        return {};
    }
    // Runs no frame of its own: the picture shows what the previous command's last frame left on
    // screen.
    if (c.verb == "shot") return host_.shot(c.args[0]) ? std::string() : "cannot save " + c.args[0];
    if (c.verb == "dump") {
        Scene* scene = app_.scene();
        if (!scene) return "no screen to dump";
        std::ofstream out(c.args[0], std::ios::trunc);
        out << dumpTree(scene->root()) << '\n';
        // Closing flushes the buffered text, so a write that fails at that late point still shows
        // in the stream's state tested next.
        out.close();
        return out ? std::string() : "cannot write " + c.args[0];
    }
    return expect(c);
}

bool Runner::run(const std::vector<Command>& commands, std::string& error) {
    for (const Command& c : commands) {
        // The failure is looked at before the quit request, so a command that both fails and ends
        // the game is reported as failed.
        if (std::string why = runOne(c); !why.empty()) {
            error = std::to_string(c.line) + ": " + why;
            return false;
        }
        // The game ended itself (quit on the menu): nothing is left to drive.
        if (app_.quitRequested()) {
            // Quitting counts as success even with commands left unrun; the caller learns of it
            // through quitAt, where 0 can mean no quit because script lines count from 1.
            quitAt_ = c.line;
            return true;
        }
    }
    return true;
}

std::string dumpTree(const Node& root) {
    JsonWriter out;
    dumpNode(out, root);
    return out.str();
}

}  // namespace tw::drive
