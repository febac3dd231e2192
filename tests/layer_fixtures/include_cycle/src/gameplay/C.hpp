#include "state/A.hpp"
