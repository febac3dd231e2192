#pragma once
#include <string>

namespace bgtest {

/// The game's content folder: $BUSGAME_CONTENT when set (CTest sets it), else the source tree's,
/// so a test binary started by hand finds the same files instead of failing on a missing variable.
std::string contentDir();

}  // namespace bgtest
