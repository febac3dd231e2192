#pragma once
// Two components that scenes may carry and that do nothing: the names are part of the scene
// contract, so a scene that places them loads. `Collider` here is the game's empty component of
// that name, not the engine's collision shape (bg::Collider, whose concrete types keep their names).
#include "platform/engine.hpp"

class Collider : public bg::Component {};

class moveUpanddow : public bg::Component {};
