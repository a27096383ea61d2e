/*
 * Keeps a tile's pictures and spins in step with its water, pollution and turn. bindParts has to
 * run first, because the setters work through the pointers it caches and pass over parts that are
 * missing. HasWater decides the most: it reads the end, pump, purifier and pollution fields, so
 * these need their new values before it is called. Real changes of the water, the pollution id or
 * a marker raise changes_; turning the tile does not.
 */
#include "board/Soil.h"

#include "board/PlayState.h"
#include "data/LevelValidation.h"

namespace tw {

std::string pumpPicture(int code) {
    switch (code) {
        case 1: return "dirty-pump-black";
        case 2: return "dirty-pump-red";
        case 3: return "dirty-pump-yellow";
        case 4: return "dirty-pump-green";
        // Codes 4 and 5 share the green pump, but overlayPicture has no entry for 5 and gives an
        // empty name there.
        case 5: return "dirty-pump-green";
        default: return {};
    }
}

std::string purifierPicture(int code) {
    switch (code) {
        case 1: return "purifier-black";
        case 2: return "purifier-red";
        case 3: return "purifier-yellow";
        case 4: return "purifier-green";
        case kWaterPurifier: return "purifier-water";
        default: return {};
    }
}

std::string overlayPicture(int code) {
    switch (code) {
        case 1: return "dirty-black";
        case 2: return "dirty-red";
        case 3: return "dirty-yellow";
        case 4: return "dirty-green";
        default: return {};
    }
}

void Soil::bindParts() {
    Node& root = node();
    hasWaterImg = root.find("hasWaterImg");
    noWaterImg = root.find("noWaterImg");
    sproutImg = root.find("sproutImg");
    polution = root.find("polution");
    purifier = root.find("purifier");
    dirty = root.find("dirty");
    fan = root.find("fan");
    collisionCheck = root.find("collisionCheck");
    // Both water pictures have a child called "extra", so each is looked up below its own parent.
    wetExtra_ = hasWaterImg ? hasWaterImg->find("extra") : nullptr;
    dryExtra_ = noWaterImg ? noWaterImg->find("extra") : nullptr;
    sproutDry_ = sproutImg ? sproutImg->find("dry") : nullptr;
    sproutFresh_ = sproutImg ? sproutImg->find("fresh") : nullptr;
    openingSides_.clear();
    openingBoxes_.clear();
    markers_.clear();
    if (collisionCheck)
        for (auto& box : collisionCheck->children())
            if (box->opening) {
                openingSides_.push_back(box->opening->side);
                openingBoxes_.push_back(box.get());
            }
    // Runs after the openings are collected, as their number bounds the names tried. The names
    // must run from "dirty1" without a gap: a missing one is skipped, and later markers would no
    // longer share their opening's index.
    if (dirty)
        for (std::size_t k = 1; k <= openingSides_.size(); ++k)
            if (Node* m = dirty->find("dirty" + std::to_string(k))) markers_.push_back(m);
}

void Soil::showExtra(bool wet) {
    if (dryExtra_) dryExtra_->setShown(!wet);
    if (wetExtra_) wetExtra_->setShown(wet);
}

void Soil::HasWater(bool v) {
    // Only a different value counts as a change, but the pictures below are set on every call.
    if (hasWater != v) ++changes_;
    hasWater = v;
    if (!hasWaterImg) return;
    if (v) {
        hasWaterImg->setShown(true);
        if (noWaterImg) noWaterImg->setShown(false);
        // Polluted water leaves the sprout as it is. PolutionID(0) does not freshen it either, so
        // the id has to be cleared before this call.
        if (isEnd && polutionID == 0) {
            if (sproutDry_) sproutDry_->setShown(false);
            if (sproutFresh_) sproutFresh_->setShown(true);
        }
        if (hasPolution) {
            showExtra(true);
            rotatePolution();
        }
        if (hasPurifier) {
            showExtra(true);
            // A purifier spins for its own colour only, unless it is the water purifier:
            // purifierID 2 starts with polutionID 2 and not with 3.
            if (purifierID == kWaterPurifier || purifierID == polutionID) rotatePurifier();
        }
        if (soilID == kDoorTemplate) rotateFan();
    } else {
        hasWaterImg->setShown(false);
        if (noWaterImg) noWaterImg->setShown(true);
        if (isEnd) {
            if (sproutDry_) sproutDry_->setShown(true);
            if (sproutFresh_) sproutFresh_->setShown(false);
        }
        // A pump or purifier that worked in the last frame still shows its
        // markers here (they are cleared right after), so it spins on.
        if (hasPolution) {
            showExtra(false);
            if (!anyMarkerShown()) stopRotatePolution();
        }
        if (hasPurifier) {
            showExtra(false);
            if (!anyMarkerShown()) stopRotatePurifier();
        }
    }
}

void Soil::PolutionID(int v) {
    if (polutionID != v) ++changes_;
    polutionID = v;
    if (v != 0) {
        if (isEnd) {
            if (sproutDry_) sproutDry_->setShown(true);
            if (sproutFresh_) sproutFresh_->setShown(false);
        }
        // A pump is left out here, so its markers have to be shown one by one through showMarker.
        if (dirty && !hasPolution) showAllMarkers();
    } else {
        hideAllMarkers();
    }
}

void Soil::IsEnd(bool v) {
    isEnd = v;
    if (sproutImg) sproutImg->setShown(v);
}

void Soil::HasPurifier(bool v) {
    hasPurifier = v;
    if (purifier) purifier->setShown(v);
}

void Soil::HasPolution(bool v) {
    hasPolution = v;
    if (polution) polution->setShown(v);
}

void Soil::setMarkerShown(Node& marker, bool shown) {
    if (marker.isShown() == shown) return;
    ++changes_;
    marker.setShown(shown);
}

void Soil::showAllMarkers() {
    if (!dirty) return;
    for (auto& m : dirty->children()) setMarkerShown(*m, true);
}

void Soil::hideAllMarkers() {
    if (!dirty) return;
    for (auto& m : dirty->children()) setMarkerShown(*m, false);
}

bool Soil::anyMarkerShown() const {
    if (!dirty) return false;
    for (auto& m : dirty->children())
        if (m->isShown()) return true;
    return false;
}

bool Soil::rotate() {
    if (!isEnd && soilID == 0) return false;
    if (PlayState::isGameOver) return false;
    // The refusals come before the turn, so a refused tap costs no move. With one move left the
    // tile turns and the count drops to 0; the next tap stops here.
    if (PlayState::hasRotateCount && PlayState::rotateCount <= 0) return false;
    turnBy(1);
    if (PlayState::rotateCount > 0) --PlayState::rotateCount;
    return true;
}

void Soil::turnBy(int sixths) {
    // The remainder of a negative number is negative in C++, hence the added 6: from 0, a turn of
    // -1 gives -1, then 5, and a rotation of -300 degrees.
    turns_ = ((turns_ + sixths) % 6 + 6) % 6;
    node().rotation = -60.0f * static_cast<float>(turns_);
}

bool Soil::isSpinRunning(const Node* part) const {
    return part && part->spin && part->spin->enabled && part->isDrawn();
}

void Soil::startSpin(Node* part, bool needsShown) {
    // A running spin is left alone, so repeated calls do not throw it back to its first angle.
    if (!part || !part->spin || isSpinRunning(part)) return;
    if (needsShown && !part->isShown()) return;
    Spin& s = *part->spin;
    s.from = 0;
    s.to = -360;
    s.duration = 1;
    s.enabled = true;
    s.elapsed = 0;
    part->rotation = 0;
}

void Soil::stopSpin(Node* part, bool needsShown) {
    // An enabled spin on a part that is not drawn does not count as running, so it stays enabled
    // here, and startSpin would begin it again from zero.
    if (!part || !part->spin || !isSpinRunning(part)) return;
    if (needsShown && !part->isShown()) return;
    part->spin->enabled = false;
    part->spin->elapsed = 0;
    part->rotation = 0;
}

void Soil::rotatePolution() { startSpin(polution, true); }
void Soil::stopRotatePolution() { stopSpin(polution, true); }
void Soil::rotatePurifier() { startSpin(purifier, true); }
void Soil::stopRotatePurifier() { stopSpin(purifier, true); }
// The fan passes false, so its own shown flag is not asked before it starts.
void Soil::rotateFan() { startSpin(fan, false); }
void Soil::stopRotateFan() { stopSpin(fan, false); }

}  // namespace tw
