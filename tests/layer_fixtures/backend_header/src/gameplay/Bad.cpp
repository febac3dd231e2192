// A game file that reaches a backend directly: the layer check must reject it.
#include "platform/sqlite/sqlite_prefs.hpp"
#include "platform/prefs.hpp"
