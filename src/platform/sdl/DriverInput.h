#pragma once
// Input for a program that drives the game without a player (tools/drive):
// key presses, pointer and wheel events queued as the window would queue
// them, so the front-end's own event handling turns them into taps.

#include <string>

namespace tw {

enum class PointerPhase { Down, Move, Up };

/// Makes SDL use its dummy video and sound drivers: no display, no sound
/// device. Call before the front-end starts SDL.
void useDummyDevices();

/// Queues a press of the key `name`: SDL's name of the key in any case
/// ("escape", "left", "space", "tab", "z") or "back", after any of "ctrl+"
/// and "shift+". False for an unknown name or a full queue.
bool pushKey(const std::string& name);

/// Queues the left button going down, the pointer moving or the button
/// coming up at window point (x, y).
void pushPointer(PointerPhase phase, int x, int y);

/// Queues `steps` notches of the wheel, positive towards the player.
void pushWheel(int steps);

}  // namespace tw
