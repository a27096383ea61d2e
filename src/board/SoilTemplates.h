#pragma once
// The tile templates a level document names by "soilID". Each knows its own
// kind (the tile's soilID), its openings and how to build a fresh tile.

#include <memory>
#include <string>
#include <vector>

#include "platform/Node.h"

namespace tw {

class Soil;

struct SoilTemplate {
    int index;                  // the document's "soilID"
    int soilID;                 // the tile's own kind: 0 end tile, 14 door, else channel
    std::vector<int> openings;  // sides of the unturned tile, in opening order
    bool isEnd;                 // the template's own sprout flag
    bool overlay;               // carries a pollution overlay
    std::string name;           // short text for level makers
    std::string art;            // sprite name prefix of its looks ("straight" -> "straight-wet")

    /// Builds a new, unturned tile at the origin, its Soil bound to its parts.
    std::unique_ptr<Node> build() const;
    /// How many sixth turns bring the shape back onto itself (1, 2, 3 or 6).
    int period() const;
};

/// The catalogue of templates, indexed by the document's "soilID".
const std::vector<SoilTemplate>& soilTemplates();

/// The table as JSON for level makers: an array, a template to a line.
std::string soilTemplatesJson();

/// The templates (with their turning periods) and the board's geometry as
/// one JSON object for level-making tools: {"templates": [...], "board":
/// {"columns", "rows", "cells": [{"cell", "unused", "centre": [x, y],
/// "neighbours": [the cell across each side 0 to 5, -1 at the edge]}]}}.
std::string boardGeometryJson();

}  // namespace tw
