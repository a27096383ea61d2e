#pragma once
// Building a board of 35 tiles from the current level's document, on the
// hexagonal grid. The play screen's controller derives from this (through
// the flow), as do the tools that simulate and solve levels.

#include <vector>

#include "board/Hex.h"
#include "board/PlayState.h"
#include "board/Soil.h"
#include "board/SoilTemplates.h"
#include "data/LevelAccess.h"

namespace tw {

class Board : public LevelAccess, public PlayState {
public:
    virtual ~Board() = default;

    /// The node the tiles are built under; set before initLevel.
    void setBoardNode(Node& node) { boardNode_ = &node; }
    Node* boardNode() const { return boardNode_; }

    /// Builds the board for level index `level` of the loaded catalogue.
    /// Returns false, building nothing, when that level has no usable
    /// document.
    bool initLevel(int level);

    const SoilTemplate& getSoilTemplateById(int id) const { return soilTemplates()[id]; }
    /// Turns a tile by `rotation` sixth turns clockwise.
    static void setSoilRotation(int rotation, Soil& tile) { tile.turnBy(rotation); }
    /// Paints a new tile's pump from the "polutionID" of cell i.
    static void setPolutionColor(Soil& tile, int level, int i);

    /// The tiles in board order; entry i stands on cell i.
    std::vector<Soil*> soilList;

protected:
    /// Clears the play state and sets the limits up from the document; runs
    /// before the tiles are made. The play screen adds its counter label and
    /// countdown.
    virtual void setUpLimits(int level);

private:
    Soil& makeTile(int templateIndex, int cell);
    Node* boardNode_ = nullptr;
};

}  // namespace tw
