// A game file that reaches past the platform layer: the layer check must reject it.
#include <SDL2/SDL.h>
#include "platform/engine.hpp"
