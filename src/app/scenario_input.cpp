// Scenario commands that play as a person does: taps, clicks and slider drags at screen
// positions through the hit test, keys through the key map, a controller's buttons and sticks
// through the controller mapping; and the expectations about what a player can reach.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/scenario_commands.hpp"
#include "platform/ui.hpp"
#include "platform/ui_focus.hpp"

namespace bg {

namespace {

using R = ScenarioRunner;

// Turns the words of a scenario into queued input, so that the game meets it as it would a
// player's. Words are checked first: key and controller names against fixed sets, numbers against
// their range. For tap and slide the control is then resolved, its point on the screen is worked
// out and requireReach makes sure that a press there arrives; only after that is anything queued,
// so a refused command leaves no input behind. The expectations at the end queue nothing and read
// axes, reach and focus from the engine.
bool isKeyName(const std::string& k) {
  static const char* const named[] = {"Escape", "Space", "Return", "Up", "Down", "Left", "Right", "Tab"};
  for (const char* n : named)
    if (k == n) return true;
  // The cast matters: isalnum is undefined for a negative char, which a byte outside ASCII can be.
  if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0]))) return true;
  if (k.size() >= 2 && k.size() <= 3 && k[0] == 'F' && std::all_of(k.begin() + 1, k.end(), ::isdigit)) {
    const int n = std::atoi(k.c_str() + 1);
    // F1 and F12 pass; F0 and F13 fall outside the range, and F01 is refused for its leading zero.
    // A lone F has already been accepted as a letter.
    return n >= 1 && n <= 12 && k[1] != '0';
  }
  return false;
}

// The window's names: letters come as capitals.
std::string keyWord(const ScenarioLine& l) {
  const Word& w = l.words[1];
  std::string k = w.text;
  // Only single characters are raised, so w becomes W, while escape stays as written and is
  // refused: the longer names are matched with case.
  if (k.size() == 1) k[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[0])));
  if (w.quoted || !isKeyName(k))
    throw ScenarioError(l.words[0].text + " takes a key name (Escape, Space, Return, Up, Down, Left, Right, Tab, F1 to F12, a letter or a digit), got " + w.text);
  return k;
}

const char* const kButtons[] = {"a", "b", "x", "y", "start", "back", "up", "down", "left", "right", "leftshoulder", "rightshoulder"};
const char* const kAxes[] = {"leftx", "lefty", "rightx", "righty", "triggerleft", "triggerright"};

// The array is taken by reference so that its length N is deduced. The same array feeds the check
// and the list in the message, so a name added to it shows up in both.
template <std::size_t N>
std::string oneOf(const ScenarioLine& l, std::size_t i, const char* const (&names)[N], const char* what) {
  const Word& w = l.words[i];
  if (!w.quoted)
    for (const char* n : names)
      if (w.text == n) return n;
  std::string list;
  for (const char* n : names) list += (list.empty() ? "" : ", ") + std::string(n);
  throw ScenarioError(l.words[0].text + " takes a controller " + what + " (" + list + "), got " + w.text);
}

// Where a tap on REF presses, or a file error when REF is no control on screen.
void centreOf(const Object& o, const Word& ref, float& x, float& y) {
  if (!uiCentre(o, x, y)) throw ScenarioError(ref.text + " is not a control on the screen (it has no rectangle)");
}

// Hit-tests the point and throws a failure, not an error, because a covered or hidden control is a
// matter of the game's state. The message tells what the press would meet instead.
void requireReach(R& r, const Object& o, const Word& ref, float x, float y) {
  const PressTarget t = uiPressTarget(r.engine(), x, y);
  if (o.activeInHierarchy() && reachesObject(t, o)) return;
  throw ScenarioFailure("a tap on " + ref.text + " to reach it", t.describe());
}

}  // namespace

void addInputCommands(ScenarioRunner& runner) {
  runner.addCommand(
      "tap",
      [](R& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        r.requireStarted(l);
        Object& o = r.resolveRef(l.words[1]);
        float x = 0, y = 0;
        centreOf(o, l.words[1], x, y);
        requireReach(r, o, l.words[1], x, y);
        queueClick(r.engine().input(), x, y);
      },
      false);
  runner.addCommand(
      "click",
      [](R& r, const ScenarioLine& l) {
        R::argCount(l, 2, 2);
        r.requireStarted(l);
        const float x = R::parseFloat(l.words[1]), y = R::parseFloat(l.words[2]);
        const int w = r.engine().screenWidth(), h = r.engine().screenHeight();
        // The far edges are excluded: at a width of 1280, 1279.5 is accepted and 1280 is not. The
        // negated form refuses NaN as well.
        if (!(x >= 0 && y >= 0 && x < static_cast<float>(w) && y < static_cast<float>(h)))
          throw ScenarioError("click takes a point on the screen, 0 to " + std::to_string(w - 1) + " across and 0 to " +
                              std::to_string(h - 1) + " down");
        // No object is named, so there is no reach test: the click is queued whatever lies under
        // the point.
        queueClick(r.engine().input(), x, y);
      },
      false);
  runner.addCommand(
      "slide",
      [](R& r, const ScenarioLine& l) {
        R::argCount(l, 2, 2);
        r.requireStarted(l);
        Object& o = r.resolveRef(l.words[1]);
        auto* s = o.getComponent<Slider>();
        if (!s) throw ScenarioError(l.words[1].text + " has no Slider to move");
        const float v = R::parseFloat(l.words[2]);
        // A slider may run backwards: with minValue 10 and maxValue 0 the accepted range is still
        // 0 to 10.
        const float lo = std::min(s->minValue, s->maxValue), hi = std::max(s->minValue, s->maxValue);
        if (!(v >= lo && v <= hi))
          throw ScenarioError("slide takes a value from " + R::number(lo) + " to " + R::number(hi) + ", got " + l.words[2].text);
        // The handle is where the drag starts: a person has to reach that.
        const Rect rect = s->screenRect();
        requireReach(r, o, l.words[1], sliderGrabX(*s), rect.y + rect.h / 2);
        queueSliderDrag(r.engine().input(), *s, v);
      },
      false);
  runner.addCommand(
      "key",
      [](R& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        r.engine().input().queueKeyTap(keyWord(l));
      },
      false);
  runner.addCommand(
      "key-down",
      [](R& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        // Queues a press without a release, which key-up has to supply.
        r.engine().input().queueKeyDown(keyWord(l));
      },
      false);
  runner.addCommand(
      "key-up",
      [](R& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        r.engine().input().queueKeyUp(keyWord(l));
      },
      false);
  runner.addCommand(
      "pad",
      [](R& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        r.engine().input().queueButtonTap(oneOf(l, 1, kButtons, "button"));
      },
      false);
  runner.addCommand(
      "pad-axis",
      [](R& r, const ScenarioLine& l) {
        R::argCount(l, 2, 2);
        const std::string axis = oneOf(l, 1, kAxes, "axis");
        const float v = R::parseFloat(l.words[2]);
        if (!(v >= -1 && v <= 1)) throw ScenarioError("pad-axis takes a value from -1 to 1, got " + l.words[2].text);
        r.engine().input().queuePadAxis(axis, v);
      },
      false);

  runner.addCommand(
      "expect-axis",
      [](R& r, const ScenarioLine& l) {
        R::argCount(l, 2, 2);
        // The axis name goes straight to the input's own lookup and is not checked against kAxes,
        // the names that pad-axis takes.
        const float want = R::parseFloat(l.words[2]), got = r.engine().input().axis(l.words[1].text);
        if (std::fabs(want - got) > 1e-5f)
          throw ScenarioFailure("axis " + l.words[1].text + " = " + R::number(want), R::number(got));
      },
      true);
  runner.addCommand(
      "expect-reachable",
      [](R& r, const ScenarioLine& l) {
        R::argCount(l, 2, 2);
        Object& o = r.resolveRef(l.words[1]);
        const bool want = R::parseBool(l.words[2]);
        const bool got = uiReachable(r.engine(), o);
        if (got == want) return;
        std::string why = got ? "true" : "false";
        float x = 0, y = 0;
        // The order of the tests matters: a hidden object is explained first, and the last branch
        // relies on uiCentre in the test before it having filled x and y.
        if (!got) {
          if (!o.activeInHierarchy()) why += " (it is not shown)";
          else if (!uiCentre(o, x, y)) why += " (it is no control on the screen)";
          else why += " (a tap at its centre reaches " + uiPressTarget(r.engine(), x, y).describe() + ")";
        }
        throw ScenarioFailure(l.words[1].text + " reachable " + (want ? "true" : "false"), why);
      },
      true);
  runner.addCommand(
      "expect-focus",
      [](R& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        Object& want = r.resolveRef(l.words[1]);
        const UIElement* focused = uiFocused(r.engine());
        // With nothing focused got is null, which can never equal the address of want, so the
        // check fails and reports nothing.
        const Object* got = focused ? &focused->object() : nullptr;
        if (got != &want) throw ScenarioFailure("the focus on " + want.path(), got ? got->path() : "nothing");
      },
      true);
}

}  // namespace bg
