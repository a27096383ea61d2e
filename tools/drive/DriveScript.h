#pragma once
// The driver's scripts: one command per line, read into a list and run
// against an App. What needs a window (frames drawn, keys, pictures) goes
// through a Host, so the commands can be tested without a display.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace tw {

class App;
class Node;

namespace drive {

/// One line of a script: its verb and the words after it. `rest` is
/// everything after the verb's fixed arguments, for values with spaces.
struct Command {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
    std::string rest;
};

/// Reads a script: blank lines and lines starting with '#' are skipped.
/// Returns false with "LINE: why" in `error` at the first line that is not
/// a known command with the right arguments.
bool parseScript(std::istream& in, std::vector<Command>& out, std::string& error);

/// The window side of the driver.
class Host {
public:
    virtual ~Host() = default;
    /// Runs one frame of `dt` seconds and draws it.
    virtual void frame(float dt) = 0;
    /// Presses the key `name` ("escape", "back"); false when the name is
    /// unknown. The key is handled in the next frame.
    virtual bool key(const std::string& name) = 0;
    /// Saves what is on screen now as a PNG; false when it could not.
    virtual bool shot(const std::string& path) = 0;
    /// The primary pointer goes down, moves or comes up at a logical point,
    /// as a mouse in the window would; handled in the next frame.
    enum class Pointer { Down, Move, Up };
    virtual void pointer(Pointer phase, float x, float y) = 0;
    /// The wheel turns `steps` (positive: down) over the logical point.
    virtual void wheel(float x, float y, float steps) = 0;
};

/// Runs scripts: every frame is 1/60 s, taps arrive as a player's taps do.
class Runner {
public:
    static constexpr float kFrameSeconds = 1.0f / 60.0f;

    Runner(App& app, Host& host) : app_(app), host_(host) {}

    /// Runs `commands` in order, until the game quits. Returns false at the
    /// first one that fails, with "LINE: why" in `error`.
    bool run(const std::vector<Command>& commands, std::string& error);
    /// The line after which the game quit; 0 when it did not.
    int quitAt() const { return quitAt_; }

private:
    // Each returns an empty string on success, else why it failed.
    std::string runOne(const Command& c);
    std::string tapPath(const std::string& path);
    /// The other click (a right click) on the node at `path`.
    std::string rightClick(const std::string& path);
    std::string tapAt(float x, float y);
    /// Taps the play screen's fewest answer, a turn every 0.3 s.
    std::string tapFewest();
    std::string drag(const Command& c);
    std::string expect(const Command& c);
    Node* resolve(const std::string& path);

    App& app_;
    Host& host_;
    int quitAt_ = 0;
};

/// The drawn screen's node tree as JSON: each node's name, own shown flag
/// ("active"), position, scale, rotation, sprite, texture, text and
/// children.
std::string dumpTree(const Node& root);

/// `text` with the escapes "\n" and "\\" turned into a line break and a
/// backslash, so an expected label of several lines fits on one line.
std::string unescape(const std::string& text);

}  // namespace drive
}  // namespace tw
