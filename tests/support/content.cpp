/*
 * Picks the environment's folder, or the compiled-in one when that is unset or empty.
 */
#include "support/content.hpp"

#include <cstdlib>

namespace bgtest {

std::string contentDir() {
  const char* env = std::getenv("BUSGAME_CONTENT");
  return env && *env ? std::string(env) : std::string(BUSGAME_SOURCE_CONTENT);
}

}  // namespace bgtest
