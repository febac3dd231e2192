// busgame: the game's entry point.
#include <iostream>

#include "app/game.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bg::Options opts;
  // Every argument is checked before anything (a folder, a log, a window) is created.
  try {
    opts = bg::parseOptions(args);
    if (opts.help) {
      std::cout << bg::helpText();
      return 0;
    }
    if (opts.version) {
      std::cout << "busgame " << BUSGAME_VERSION_TEXT << "\n";
      return 0;
    }
    bg::checkOptionPaths(opts);
  } catch (const std::exception& e) {
    std::cerr << "busgame: " << e.what() << "\n";
    return 2;
  }
  try {
    bg::Game game(opts);
    return game.run();
  } catch (const std::exception& e) {
    std::cerr << "busgame: " << e.what() << "\n";
    return 1;
  }
}
