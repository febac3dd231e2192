#include "gameplay/C.hpp"
