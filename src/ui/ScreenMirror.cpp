#include "ui/ScreenMirror.h"

#include <cctype>
#include <string_view>

#include "platform/JsonWriter.h"
#include "platform/Transform.h"
#include "ui/SoundSwitch.h"

namespace tw {

namespace {

// Names for the buttons that show a picture and no words. A parent's name
// before the button's own picks the meaning where one name means two
// things (the completion dialog's "next" is the next level, the level
// select's the next section).
struct PictureName {
    std::string_view name;
    std::string_view words;
};
constexpr PictureName kPictureNames[] = {
    {"complete/next", "Next level"},
    {"pause", "Pause"},
    {"undo", "Undo"},
    {"replay", "Start again"},
    {"levels", "Levels"},
    {"home", "Home"},
    {"share", "Share"},
    {"hint", "Hint"},
    {"resume", "Resume"},
    {"back", "Back"},
    {"next", "Next section"},
    {"close", "Close"},
    {"accept", "Accept"},
    {"quit", "Quit"},
    {"anywhere", "Next page"},
    {"settings", "Settings"},
    {"play", "Play"},
};

// Pictures on a list's button that say something about it: a padlock, a
// won level's leaf, the fewest taps' star.
constexpr PictureName kMarks[] = {
    {"lock", "locked"},
    {"won", "won"},
    {"star", "in the fewest taps"},
};

// Buttons in a list named after their place ("level12"): the number is
// read with its kind.
constexpr PictureName kNumbered[] = {
    {"level", "Level"},
    {"day", "Day"},
    {"cell", "Cell"},
    {"item", "Tile"},
};

// The names of the screens.
constexpr PictureName kTitles[] = {
    {"MenuScene", "Menu"},          {"IntroScene", "Introduction"},   {"SectionScene", "Sections"},
    {"LevelScene", "Levels"},       {"PlayScene", "Play"},            {"DailyScene", "Daily puzzle"},
    {"MoreScene", "More puzzles"},  {"StatsScene", "Statistics"},     {"EditorScene", "Make a level"},
    {"SettingsScene", "Settings"},
};

// A label's lines as one line: a screen reader reads a line break as nothing.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ", ";
        } else {
            out += c;
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == ',')) out.pop_back();
    return out;
}

void append(std::string& words, std::string_view more) {
    if (more.empty()) return;
    if (!words.empty()) words.append(", ");
    words.append(more);
}

// The texts drawn below `node` (itself included), joined.
std::string drawnTexts(Node& node) {
    std::string words;
    visitDrawn(node, [&](Node& n, const Affine2&) {
        if (n.label) append(words, oneLine(n.label->text));
    });
    return words;
}

std::string lookUp(std::string_view key) {
    for (const PictureName& p : kPictureNames)
        if (p.name == key) return std::string(p.words);
    return {};
}

// A button of a name the table lacks is read by its name, split into words
// ("editCopy": "edit copy"), so that no button goes without one.
std::string spelledName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (std::isupper(static_cast<unsigned char>(c)) && !out.empty()) out += ' ';
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The number at the end of a name ("level12": "12"), "" when none.
std::string trailingNumber(const std::string& name) {
    std::size_t at = name.size();
    while (at > 0 && std::isdigit(static_cast<unsigned char>(name[at - 1]))) --at;
    return name.substr(at);
}

// A full-screen button that does nothing takes the taps meant for what it
// covers: a dialog's shade.
bool isShade(const Node& n) {
    return n.button && !n.button->onClick && n.button->width >= kScreenWidth && n.button->height >= kScreenHeight;
}

bool insideButton(const Node& n) {
    for (const Node* p = n.parent(); p; p = p->parent())
        if (p->button && !isShade(*p)) return true;
    return false;
}

}  // namespace

std::string buttonWords(const Node& button) {
    Node& node = const_cast<Node&>(button);
    const std::string& name = button.name();
    std::string words = drawnTexts(node);
    bool listed = false;
    for (const PictureName& n : kNumbered) {
        const std::string number = trailingNumber(name);
        if (!number.empty() && name == std::string(n.name) + number) {
            // A number alone is read with its kind ("Level 12").
            listed = true;
            if (words.empty()) words = number;
            if (trailingNumber(words) == words) words.insert(0, std::string(n.words).append(" "));
            break;
        }
    }
    // The sound switch says which way it stands.
    if (words.empty() && button.sprite && (button.sprite->name == kSoundOnSprite || button.sprite->name == kSoundOffSprite))
        words = button.sprite->name == kSoundOnSprite ? "Sound, on" : "Sound, off";
    if (words.empty() && button.parent()) words = lookUp(button.parent()->name() + "/" + name);
    if (words.empty()) words = lookUp(name);
    // The marks are the list's own: elsewhere a star or a leaf is a badge.
    if (words.empty() || !listed) return words;
    for (const PictureName& m : kMarks)
        if (const Node* mark = button.find(m.name); mark && mark->isDrawn() && mark->sprite) append(words, m.words);
    return words;
}

std::string screenTitle(const std::string& sceneName) {
    for (const PictureName& t : kTitles)
        if (t.name == sceneName) return std::string(t.words);
    return sceneName;
}

MirrorView describeScreen(Node& root, const std::string& title, const CellWords& cells) {
    MirrorView view;
    view.title = title;
    const std::string rootPath = root.path();
    visitDrawn(root, [&](Node& n, const Affine2&) {
        if (&n == &root) return;
        if (isShade(n)) {
            // Nothing drawn before it can be tapped now.
            view.texts.clear();
            view.buttons.clear();
            view.cells.clear();
            return;
        }
        if (n.button && n.button->hitBox) {
            const std::string path = n.path().substr(rootPath.size() + 1);
            if (std::optional<MirrorCell> cell = cells ? cells(n) : std::nullopt) {
                cell->path = path;
                view.cells.push_back(std::move(*cell));
            } else {
                std::string words = buttonWords(n);
                view.buttons.push_back(MirrorButton{path, words.empty() ? spelledName(n.name()) : words});
            }
            return;
        }
        if (n.label && !insideButton(n)) {
            std::string text = oneLine(n.label->text);
            if (!text.empty()) view.texts.push_back(std::move(text));
        }
    });
    return view;
}

std::string MirrorView::json() const {
    JsonWriter w;
    w.beginObject(JsonWriter::Layout::Tight).member("title", title);
    w.key("texts").beginArray(JsonWriter::Layout::Tight);
    for (const std::string& t : texts) w.value(t);
    w.endArray();
    w.key("buttons").beginArray(JsonWriter::Layout::Tight);
    for (const MirrorButton& b : buttons) w.beginArray(JsonWriter::Layout::Tight).value(b.path).value(b.label).endArray();
    w.endArray();
    w.key("cells").beginArray(JsonWriter::Layout::Tight);
    for (const MirrorCell& c : cells)
        w.beginArray(JsonWriter::Layout::Tight).value(c.path).value(c.label).value(c.row).value(c.column).endArray();
    w.endArray().endObject();
    return w.str();
}

}  // namespace tw
