#pragma once
// One tile of the board: its water, sprout, pump, purifier and pollution
// state, and the parts of the tile that show that state. Every property
// setter stores its value first and then brings the pictures and spins in
// step with it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Node.h"

namespace tw {

/// Pictures by colour code (0 clean, 1 black, 2 red, 3 yellow, 4 green,
/// 5 its own colour / the water purifier). Empty where a code changes nothing.
std::string pumpPicture(int code);
std::string purifierPicture(int code);
std::string overlayPicture(int code);

class Soil : public Component {
public:
    // State, in this order.
    bool hasWater = false;
    bool isEnd = false;
    bool hasPurifier = false;
    bool hasPolution = false;
    int soilID = 0;
    int purifierID = 0;
    int polutionID = 0;

    // Parts, set by the template; any of them may be missing.
    Node* hasWaterImg = nullptr;
    Node* noWaterImg = nullptr;
    Node* sproutImg = nullptr;
    Node* polution = nullptr;
    Node* purifier = nullptr;
    Node* dirty = nullptr;
    Node* fan = nullptr;
    Node* collisionCheck = nullptr;

    // Properties.
    bool HasWater() const { return hasWater; }
    void HasWater(bool v);
    bool IsEnd() const { return isEnd; }
    void IsEnd(bool v);
    bool HasPurifier() const { return hasPurifier; }
    void HasPurifier(bool v);
    bool HasPolution() const { return hasPolution; }
    void HasPolution(bool v);
    int SoilID() const { return soilID; }
    void SoilID(int v) { soilID = v; }
    int PurifierID() const { return purifierID; }
    void PurifierID(int v) { purifierID = v; }
    int PolutionID() const { return polutionID; }
    void PolutionID(int v);

    /// The tap: turns the tile a sixth of a turn clockwise, within the move
    /// limit, unless it is a water source or the game is over. Returns
    /// whether it turned.
    bool rotate();

    void rotatePolution();
    void stopRotatePolution();
    void rotatePurifier();
    void stopRotatePurifier();
    void rotateFan();
    void stopRotateFan();

    /// Turns the tile by `sixths` sixth turns clockwise (negative: back).
    void turnBy(int sixths);
    /// Sixth turns clockwise from the template's own drawing, 0..5.
    int turns() const { return turns_; }

    /// The cell the tile stands on, -1 for a tile off the board.
    int cell = -1;
    /// The template it was built from (the document's "soilID"); level
    /// makers' tools report it, the rules never read it.
    int templateIndex = 0;

    // The openings and markers, in their fixed order (opening k is
    // openingSides()[k - 1], its marker markers()[k - 1]).
    const std::vector<int>& openingSides() const { return openingSides_; }
    const std::vector<Node*>& openingBoxes() const { return openingBoxes_; }
    const std::vector<Node*>& markers() const { return markers_; }
    /// The side of the board that opening k (from 0) faces now.
    int openingFacing(std::size_t k) const { return (openingSides_[k] + turns_) % 6; }

    void showAllMarkers();
    void hideAllMarkers();
    bool isMarkerShown(std::size_t k) const { return k < markers_.size() && markers_[k]->isShown(); }
    void showMarker(std::size_t k, bool shown) {
        if (k < markers_.size()) setMarkerShown(*markers_[k], shown);
    }
    /// True when any direct child of the overlay is shown.
    bool anyMarkerShown() const;

    bool isSpinRunning(const Node* part) const;

    /// How many times the water, the pollution id or a pollution marker has
    /// really changed since the tile was made: the flow's passes read back
    /// only these, so a pass that leaves every count as it was would do
    /// just the same again.
    std::uint64_t changes() const { return changes_; }

    /// Finds the parts by their names below the tile and caches the
    /// children the setters use; templates call it once they are built.
    void bindParts();

private:
    void startSpin(Node* part, bool needsShown);
    void stopSpin(Node* part, bool needsShown);
    void showExtra(bool wet);
    void setMarkerShown(Node& marker, bool shown);

    int turns_ = 0;
    std::uint64_t changes_ = 0;
    std::vector<int> openingSides_;
    std::vector<Node*> openingBoxes_;
    std::vector<Node*> markers_;
    Node* wetExtra_ = nullptr;
    Node* dryExtra_ = nullptr;
    Node* sproutDry_ = nullptr;
    Node* sproutFresh_ = nullptr;
};

}  // namespace tw
