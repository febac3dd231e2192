// Three folders that reach each other in a ring: state -> menu -> gameplay -> state.
#include "menu/B.hpp"
