/*
 * Tests the drive scripts in two halves: parseScript turns text into commands or an error that
 * starts with the line number, and Runner carries the commands out on an App through a Host.
 * FakeHost passes frames and pointer events on to a real App and only records keys and
 * screenshots. The DriveRun tests open a small screen, run a script against it and look at the
 * clicks, the frame count or the error text. App, screen and recorded clicks last for a whole
 * test, so a second run sees what the first one left.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "drive/DriveScript.h"
#include "platform/App.h"

namespace tw::drive {
namespace {

// For scripts that are meant to be valid: a parse error fails the test with its message, and the
// caller still gets a list back.
std::vector<Command> parse(const std::string& text) {
    std::istringstream in(text);
    std::vector<Command> out;
    std::string error;
    EXPECT_TRUE(parseScript(in, out, error)) << error;
    return out;
}

TEST(DriveParse, RejectsBadLinesWithTheirNumber) {
    struct Case {
        const char* script;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"wait 1\nwiat 2\n", "2: unknown command wiat"},
        {"# note\n\nwait -1\n", "3: wait needs a number of seconds"},
        {"tapat 1\n", "1: tapat needs two numbers, X and Y"},
        {"tapcell x\n", "1: tapcell needs a cell number"},
        {"tap a b\n", "1: tap needs one argument"},
        {"expect a colour red\n", "1: expect needs PATH active|text|sprite|rotation VALUE, or scene NAME"},
        {"expect a active yes\n", "1: expect ... active needs true or false"},
        {"expect scene\n", "1: expect scene needs a screen name"},
        {"drag 0 0 100 0\n", "1: drag needs X1 Y1 X2 Y2 SECONDS"},
        {"wheel 0 0\n", "1: wheel needs X Y STEPS"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.script);
        std::vector<Command> out;
        std::string error;
        EXPECT_FALSE(parseScript(in, out, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
}

TEST(DriveParse, ExpectKeepsTheRestOfTheLineAsItsValue) {
    auto commands = parse("  # comment\nexpect hud/caption text  Level 1 - 1  \nexpect scene PlayScene\n");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].line, 2);
    EXPECT_EQ(commands[0].args, (std::vector<std::string>{"hud/caption", "text"}));
    // Blanks around the value are cut off, those inside it are kept.
    EXPECT_EQ(commands[0].rest, "Level 1 - 1");
    EXPECT_EQ(commands[1].args, (std::vector<std::string>{"scene", "PlayScene"}));
    // Backslash and n become a line break. A doubled backslash becomes a single one, and the n
    // behind it stays a plain letter.
    EXPECT_EQ(unescape("a\\nb\\\\n"), "a\nb\\n");
}

// Keeps a reference to the App, which therefore has to outlive it.
class FakeHost : public Host {
public:
    explicit FakeHost(App& app) : app_(app) {}
    void frame(float dt) override {
        ++frames;
        app_.frame(dt);
    }
    bool key(const std::string& name) override {
        keys.push_back(name);
        // Only escape is accepted, so any other key makes the runner report it as unknown.
        return name == "escape";
    }
    bool shot(const std::string& path) override {
        shots.push_back(path);
        return true;
    }
    // Runs no frame itself, so the frames counted are those the runner asks for.
    void pointer(Pointer phase, float x, float y) override {
        if (phase == Pointer::Down) app_.pointerPressed(x, y);
        else if (phase == Pointer::Move) app_.pointerMoved(x, y);
        else app_.pointerReleased(x, y);
    }
    void wheel(float x, float y, float steps) override {
        // The wheel call carries no position, so the pointer has to be moved there first.
        app_.pointerMoved(x, y);
        app_.pointerWheel(steps);
    }
    int frames = 0;
    std::vector<std::string> keys, shots;

private:
    App& app_;
};

// A screen with a button, a hidden button, one with its hit box off, and a
// dialog whose shade covers the first button when it is up.
class DriveRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The builder runs when the scene is opened. It captures the fixture because the buttons
        // write to clicks later on.
        app.scenes().registerScene("Test", [this](Scene& scene) {
            Node& root = scene.root();
            auto button = [&](Node& parent, const char* name, Vec3 at, float size) -> Node& {
                Node& n = parent.addChild(name);
                n.position = at;
                n.button = Button{};
                n.button->width = n.button->height = size;
                // The name is captured by value. It points to a string literal, so it is still
                // valid when the click comes.
                n.button->onClick = [this, name] { clicks.push_back(name); };
                return n;
            };
            Node& ok = button(root, "ok", {0, 0, 0}, 100);
            ok.label = Label{"Play", 40};
            ok.sprite = Sprite{"button-play", {}};
            ok.rotation = -420;  // a whole turn and a sixth: reads -60
            button(root, "hidden", {300, 0, 0}, 100).setShown(false);
            button(root, "off", {-300, 0, 0}, 100).button->hitBox = false;
            Node& dialog = root.addChild("dialog");
            // With a width of 720 the shade reaches from -360 to 360, which covers the hidden
            // button's place at 300 as well as the first button.
            button(dialog, "shade", {0, 0, 0}, 720);
            dialog.setShown(false);
        });
        app.openScene("Test");
    }

    // Returns the error, or an empty string when the whole script succeeded. Each call makes a new
    // Runner on the same app and host.
    std::string run(const std::string& script) {
        std::string error;
        Runner runner(app, host);
        return runner.run(parse(script), error) ? std::string() : error;
    }

    // Declared before host, which is built from it and must be destroyed first.
    App app{Services{}};
    FakeHost host{app};
    std::vector<std::string> clicks;
};

TEST_F(DriveRun, TapsReachOnlyWhatAPlayerCouldTap) {
    // Tapping a hidden button or one without a hit box is no error: the tap is made and simply
    // reaches nothing.
    EXPECT_EQ(run("tap ok\ntap hidden\ntap off\n"), "");
    EXPECT_EQ(clicks, (std::vector<std::string>{"ok"}));
    EXPECT_EQ(host.frames, 3);  // each tap is a frame of its own

    // Under the dialog's shade the finger lands on the shade.
    clicks.clear();
    app.scene()->root().find("dialog")->setShown(true);
    // A tap by name goes to the place of the node, not to the node itself, so the shade gets this
    // one too.
    EXPECT_EQ(run("tap ok\ntapat 0 0\ntapat 300 0\n"), "");
    EXPECT_EQ(clicks, (std::vector<std::string>{"shade", "shade", "shade"}));

    clicks.clear();
    app.scene()->root().find("dialog")->setShown(false);
    // The first button is 100 wide around the origin, so 40, -40 is still inside its 50 on each
    // side. The other two points have no button that can be hit.
    EXPECT_EQ(run("tapat 40 -40\ntapat 300 0\ntapat 0 200\n"), "");
    EXPECT_EQ(clicks, (std::vector<std::string>{"ok"}));
}

TEST_F(DriveRun, FailuresNameTheLineAndWhatWasFound) {
    struct Case {
        const char* script;
        const char* error;
    };
    // The rotation case asks for 300, the same angle as -60, and must still fail: the turn is
    // first brought to its short form and then compared as written.
    const std::vector<Case> cases = {
        {"wait 0.5\ntap nope/x\n", "2: no node nope/x on Test"},
        {"tapcell 3\n", "1: no node board/cell3 on Test"},
        {"expect ok text Stop\n", "1: ok text: expected \"Stop\", found \"Play\""},
        {"expect hidden active true\n", "1: hidden active: expected \"true\", found \"false\""},
        {"expect ok sprite button-home\n", "1: ok sprite: expected \"button-home\", found \"button-play\""},
        {"expect ok rotation 300\n", "1: ok rotation: expected \"300\", found \"-60\""},
        {"expect scene Menu\n", "1: expected screen Menu, on Test"},
        {"key space\n", "1: unknown key space (known: escape, back, left, right, backspace, ctrl+z)"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.error) << c.script;
    // All in one script, so each command must succeed for the next to run and for the error to
    // stay empty.
    EXPECT_EQ(run("expect ok text Play\nexpect hidden active false\nexpect ok sprite button-play\n"
                  "expect ok rotation -60\nexpect scene Test\nkey escape\nshot a.png\n"),
              "");
    EXPECT_EQ(host.keys.back(), "escape");
    EXPECT_EQ(host.shots, (std::vector<std::string>{"a.png"}));
}

TEST_F(DriveRun, WaitRunsWholeFramesOfASixtiethOfASecond) {
    // Half a second at sixty frames a second makes 30 frames, and a wait of 0 adds none.
    EXPECT_EQ(run("wait 0.5\nwait 0\n"), "");
    EXPECT_EQ(host.frames, 30);
}

TEST_F(DriveRun, DumpShowsOwnFlagsAndContents) {
    std::string json = dumpTree(app.scene()->root());
    // The texts are matched as written, so the order of the members and whole numbers without
    // decimals are part of what is checked.
    EXPECT_NE(json.find("{\"name\": \"hidden\", \"active\": false, \"position\": [300,0,0]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"sprite\": \"button-play\", \"text\": \"Play\", \"hitBox\": true"), std::string::npos)
        << json;
    // Switching the hit box off doesn't make a node inactive; the two flags are reported
    // separately.
    EXPECT_NE(json.find("{\"name\": \"off\", \"active\": true"), std::string::npos);
}

}  // namespace
}  // namespace tw::drive
