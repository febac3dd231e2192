/*
 * Turns the command line into an Options value and refuses bad input with std::invalid_argument,
 * which main prints before ending with code 2. parseOptions works on the words alone: CLI11 splits
 * them, then values are checked and converted, then options that exclude one another are refused,
 * and last the headless choice is derived. checkOptionPaths has to come after it, because it reads
 * the filled Options and asks the file system about the paths in them. Neither creates a file or
 * folder, so a refused command line leaves nothing behind.
 */
#include "app/options.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <stdexcept>

#include "platform/value.hpp"

namespace bg {

namespace fs = std::filesystem;

// The text is written by hand, not generated from the CLI11 options, so an option added or changed
// in parseOptions has to be changed here as well.
std::string helpText() {
  return R"(Usage: busgame [OPTIONS]

A 3D bus-driving game: four modes, two buses each, five levels per mode.

Options (a value follows its option as --opt VALUE or --opt=VALUE):
  --headless            run without a window or sound, frames as fast as possible
  --scenario FILE       run a scenario script headlessly and check its expectations
  --record FILE         write every input of the session to FILE as a scenario script, with
                        the final state as its expectations (F9 in the window toggles it)
  --autoplay LEVEL|all  let the autopilot play one level (0-19) or all of them, headless
  --scene NAME          start in the scene NAME of the build list (Effects: the effects
                        showcase) instead of the splash screen
  --frames N            stop after N frames
  --screenshot FILE     with --frames: write the last frame as a PNG (needs the window)
  --seed N              seed of every random choice (default: 1 headless, the clock in a window)
  --check-scenes [FILE...]
                        load every scene (or the given scene files), report every problem;
                        the exit code is the number of problems (at most 125)
  --data-dir DIR        keep preferences, the save file and the log in DIR
                        (also BUSGAME_DATA_DIR; default: XDG base directories in a window,
                        a fresh temporary folder for headless runs)
  --content DIR         read the scenes and sounds from DIR (also BUSGAME_CONTENT;
                        default: content next to the executable, then
                        ../share/busgame next to it)
  --quality LEVEL       picture quality low, medium or high (F8 switches it in the window;
                        by default the game measures the machine once and keeps its choice)
  --debug-overlay       show draw calls, instances and triangles of every frame
  --log-stderr          also write the game log to standard error
  --fullscreen          start in fullscreen
  --windowed            start in a window
  --geometry WxH        window size, for example 1280x720
  --version             print the version and exit
  --help                print this help and exit
)";
}

namespace {

// The attribute lets integerOf end its catch block without a return value.
[[noreturn]] void bad(const std::string& msg) { throw std::invalid_argument(msg + "; see 'busgame --help'"); }

// An empty string in Options stands for "not given", so an explicit empty value, as in --record=,
// has to be refused or it would pass silently as absent.
void notEmpty(const std::string& opt, const std::string& v) {
  if (v.empty()) bad(opt + " needs a value, got an empty one");
}

// Turns the parser's ValueError into the invalid_argument used here, with the option's name in
// front so the user can tell which value was meant.
long long integerOf(const std::string& opt, const std::string& v, long long min, long long max) {
  try {
    return parse::integer(v, min, max);
  } catch (const ValueError& e) {
    bad(opt + ": " + e.what());
  }
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  CLI::App app{"busgame"};
  // Removes CLI11's built-in help flag, so --help is recorded in o.help like the other flags
  // instead of making parse throw.
  app.set_help_flag();
  app.allow_windows_style_options(false);
  // Numbers are taken as text too, so their range checks and error wording come from the code
  // below and not from CLI11.
  std::string frames, geometry, seed, autoplay, dataDir, contentDir, scenario, record, screenshot, quality, scene;
  auto* help = app.add_flag("-h,--help", o.help);
  auto* version = app.add_flag("--version", o.version);
  auto* headless = app.add_flag("--headless", o.headless);
  app.add_flag("--log-stderr", o.logStderr);
  app.add_flag("--debug-overlay", o.debugOverlay);
  auto* qualityOpt = app.add_option("--quality", quality);
  // Zero or more values: the bare option is valid and asks for every scene, so its presence is
  // read from the option's count, not from the file list.
  auto* check = app.add_option("--check-scenes", o.checkFiles)->expected(0, -1);
  auto* dataOpt = app.add_option("--data-dir", dataDir);
  auto* contentOpt = app.add_option("--content", contentDir);
  auto* scenarioOpt = app.add_option("--scenario", scenario);
  auto* recordOpt = app.add_option("--record", record);
  auto* shotOpt = app.add_option("--screenshot", screenshot);
  auto* sceneOpt = app.add_option("--scene", scene);
  auto* autoOpt = app.add_option("--autoplay", autoplay);
  auto* framesOpt = app.add_option("--frames", frames);
  auto* geometryOpt = app.add_option("--geometry", geometry);
  auto* seedOpt = app.add_option("--seed", seed);
  bool fullscreen = false, windowed = false;
  auto* fullOpt = app.add_flag("--fullscreen", fullscreen);
  auto* winOpt = app.add_flag("--windowed", windowed);
  (void)help;
  (void)version;

  // The program name is not part of args; CLI11 wants it reversed, without it.
  std::vector<std::string> rev(args.rbegin(), args.rend());
  try {
    app.parse(rev);
  } catch (const CLI::ParseError& e) {
    std::string msg = e.what();
    if (msg.empty()) msg = e.get_name();
    bad(msg);
  }
  // Leaves before the value checks, so "--help --frames abc" still gives the help. An unknown
  // option has already been refused by parse.
  if (o.help || o.version) return o;

  auto given = [](const CLI::Option* opt) { return opt->count() > 0; };
  // Looks at what was typed, by count, and not at the values in o, so neither defaults nor the
  // headless choice derived at the end can cause a clash.
  auto clash = [&](const CLI::Option* a, const char* an, const CLI::Option* b, const char* bn, const char* why) {
    if (given(a) && given(b)) bad(std::string(an) + " and " + bn + " cannot go together: " + why);
  };
  o.checkScenes = given(check);
  // Given alone, CLI11 records one empty value for it.
  std::erase(o.checkFiles, std::string());
  if (given(dataOpt)) notEmpty("--data-dir", dataDir);
  if (given(contentOpt)) notEmpty("--content", contentDir);
  if (given(scenarioOpt)) notEmpty("--scenario", scenario);
  if (given(recordOpt)) notEmpty("--record", record);
  if (given(shotOpt)) notEmpty("--screenshot", screenshot);
  if (given(autoOpt)) notEmpty("--autoplay", autoplay);
  if (given(sceneOpt)) notEmpty("--scene", scene);
  o.dataDir = dataDir;
  o.contentDir = contentDir;
  o.scenario = scenario;
  o.record = record;
  o.screenshot = screenshot;
  o.autoplay = autoplay;
  o.scene = scene;

  if (given(qualityOpt)) {
    if (quality != "low" && quality != "medium" && quality != "high")
      bad("--quality takes low, medium or high, got " + quality);
    o.quality = quality;
  }
  if (given(framesOpt)) o.frames = static_cast<long>(integerOf("--frames", frames, 0, 1'000'000'000));
  if (given(seedOpt)) {
    // Any 64-bit seed; written in decimal digits.
    if (!parse::looksInteger(seed) || seed[0] == '-' || seed[0] == '+') bad("--seed takes a whole number of 0 or more, got " + seed);
    // A leading sign is refused above because stoull accepts one: "-1" would wrap to
    // 18446744073709551615. A number past 64 bits, such as 18446744073709551616, makes stoull
    // throw, and leftover characters throw by hand, so both end in the same message.
    try {
      std::size_t pos = 0;
      const unsigned long long v = std::stoull(seed, &pos, 10);
      if (pos != seed.size()) throw std::out_of_range(seed);
      o.seed = v;
    } catch (const std::exception&) {
      bad("--seed: " + seed + " is out of range (0 to 18446744073709551615)");
    }
  }
  // A level is range-checked and stored back as decimal text, so o.autoplay ends up empty, "all"
  // or a number from 0 to 19.
  if (given(autoOpt) && autoplay != "all") o.autoplay = std::to_string(integerOf("--autoplay", autoplay, 0, 19));
  if (given(geometryOpt)) {
    // Exactly one x is accepted: 1280x720 splits at index 4 into "1280" and "720", while 1x2x3 is
    // refused.
    const auto x = geometry.find('x');
    if (x == std::string::npos || geometry.find('x', x + 1) != std::string::npos)
      bad("--geometry takes WxH, for example 1280x720, got " + geometry);
    const std::string ws = geometry.substr(0, x), hs = geometry.substr(x + 1);
    if (!parse::looksInteger(ws) || !parse::looksInteger(hs) || ws[0] == '+' || ws[0] == '-' || hs[0] == '+' || hs[0] == '-')
      bad("--geometry takes WxH, for example 1280x720, got " + geometry);
    o.width = static_cast<int>(integerOf("--geometry width", ws, 320, 16384));
    o.height = static_cast<int>(integerOf("--geometry height", hs, 200, 16384));
  }
  // Without either flag o.fullscreen stays as Options set it. Both together get past these two
  // lines but are refused by the first clash.
  if (fullscreen) o.fullscreen = true;
  if (windowed) o.fullscreen = false;

  clash(fullOpt, "--fullscreen", winOpt, "--windowed", "choose one");
  // The first element spells out std::pair so that the list's type can be deduced; the others can
  // then be plain braces.
  for (const auto& [opt, name] : {std::pair{fullOpt, "--fullscreen"}, {winOpt, "--windowed"}, {geometryOpt, "--geometry"},
                                  {shotOpt, "--screenshot"}})
    clash(headless, "--headless", opt, name, "a headless run has no window");
  clash(autoOpt, "--autoplay", scenarioOpt, "--scenario", "the autopilot and a scenario would both play");
  // A scenario and the autopilot choose their own scenes.
  clash(sceneOpt, "--scene", scenarioOpt, "--scenario", "a scenario starts its own scene");
  clash(sceneOpt, "--scene", autoOpt, "--autoplay", "the autopilot starts its own scenes");
  clash(autoOpt, "--autoplay", shotOpt, "--screenshot", "the autopilot plays headless, without a window to shoot");
  // --headless, --data-dir and --content are not in this list, so they can be combined with a
  // scene check.
  if (o.checkScenes) {
    for (const auto& [opt, name] : {std::pair{scenarioOpt, "--scenario"}, {autoOpt, "--autoplay"}, {framesOpt, "--frames"},
                                    {recordOpt, "--record"}, {sceneOpt, "--scene"},
                                    {shotOpt, "--screenshot"}, {seedOpt, "--seed"}, {fullOpt, "--fullscreen"},
                                    {winOpt, "--windowed"}, {geometryOpt, "--geometry"}})
      clash(check, "--check-scenes", opt, name, "the scene check runs no game");
  }
  if (given(shotOpt) && !given(framesOpt)) bad("--screenshot needs --frames N: the shot is of the last frame");

  // A scenario or the autopilot plays headless unless a screenshot asks for the window.
  if (!o.scenario.empty() || !o.autoplay.empty()) o.headless = o.headless || o.screenshot.empty();
  // For example, --scenario a.scen alone gives headless true, while adding --screenshot and
  // --frames leaves it false, as --headless with --screenshot was refused above.
  return o;
}

void checkOptionPaths(const Options& o) {
  // Hides the file-level function of the same name, so path errors come without the pointer to
  // --help.
  auto bad = [](const std::string& msg) { throw std::invalid_argument(msg); };
  // With an error_code the file system calls report failure through it or their result instead of
  // throwing filesystem_error.
  std::error_code ec;
  if (!o.scenario.empty()) {
    const auto st = fs::status(o.scenario, ec);
    if (ec || !fs::exists(st)) bad("cannot read the scenario file " + o.scenario + ": no such file");
    // Tested before access, because a folder can be readable too and would pass that check.
    if (fs::is_directory(st)) bad("cannot read the scenario file " + o.scenario + ": it is a folder");
    if (::access(o.scenario.c_str(), R_OK) != 0) bad("cannot read the scenario file " + o.scenario + ": permission denied");
  }
  if (!o.contentDir.empty() && !fs::is_directory(o.contentDir, ec))
    bad("--content " + o.contentDir + " is not a folder");
  // Unlike --content, this folder may be missing; only an existing path that is something else is
  // refused.
  if (!o.dataDir.empty()) {
    const auto st = fs::status(o.dataDir, ec);
    if (!ec && fs::exists(st) && !fs::is_directory(st)) bad("--data-dir " + o.dataDir + " is not a folder");
  }
  if (!o.record.empty()) {
    // A bare file name such as run.scen has an empty parent path, which stands for the current
    // folder.
    fs::path parent = fs::path(o.record).parent_path();
    if (parent.empty()) parent = ".";
    if (!fs::is_directory(parent, ec)) bad("--record: the folder " + parent.string() + " does not exist");
    if (fs::is_directory(o.record, ec)) bad("--record: " + o.record + " is a folder");
    // Compares the files themselves, not their spelling, so ./a.scen and a.scen count as the same.
    // If the record file does not exist yet, the call reports an error and yields false, which
    // lets the new file through.
    if (!o.scenario.empty() && fs::equivalent(o.record, o.scenario, ec))
      bad("--record " + o.record + " is the scenario being played; record to another file");
  }
  if (!o.screenshot.empty()) {
    fs::path parent = fs::path(o.screenshot).parent_path();
    if (parent.empty()) parent = ".";
    if (!fs::is_directory(parent, ec)) bad("--screenshot: the folder " + parent.string() + " does not exist");
    if (fs::is_directory(o.screenshot, ec)) bad("--screenshot: " + o.screenshot + " is a folder");
  }
}

}  // namespace bg
