// Scenario expectations about what the game recorded: log entries and the GUI pass.
#include <cmath>
#include <cstdio>

#include "app/scenario_commands.hpp"
#include "platform/log.hpp"
#include "platform/prefs.hpp"

namespace bg {

using namespace scen;
using R = ScenarioRunner;

// Registers the checks on recorded output. The log checks share r.logCursor_, a sequence number: a
// match moves it just past the matched entry, so successive expectations have to match in the
// order of logging, while expect-no-log searches from it without moving it and log-mark jumps it
// to the end. The GUI checks keep no position and read the engine's lists afresh. A check passes
// by returning and fails by throwing ScenarioFailure with what was wanted and what was found.
void addRecordExpectations(ScenarioRunner& runner) {
  auto logCheck = [](bool contains) {
    return [contains](ScenarioRunner& r, const ScenarioLine& l) {
      R::argCount(l, 1, 1);
      Log::get().flush();
      const std::string& want = l.words[1].text;
      auto entries = Log::get().entriesFrom(r.logCursor_);
      for (const auto& e : entries) {
        if (contains ? e.text.find(want) != std::string::npos : e.text == want) {
          // Entries passed over on the way are used up too: with the cursor at 10 and a match at
          // 14, the next search starts at 15. A failed search leaves the cursor alone.
          r.logCursor_ = e.seq + 1;
          return;
        }
      }
      std::string got = entries.empty() ? "no log entries since the last match" : "";
      // At most five entries are shown: of 8, indexes 3 to 7. The size test keeps the unsigned
      // subtraction from wrapping on a shorter list.
      const std::size_t from = entries.size() > 5 ? entries.size() - 5 : 0;
      for (std::size_t i = from; i < entries.size(); ++i) got += (i > from ? ", " : "last entries: ") + quote(entries[i].text);
      throw ScenarioFailure(std::string("a log entry ") + (contains ? "containing " : "") + quote(want), got);
    };
  };
  runner.addCommand("expect-log", logCheck(false), true);
  runner.addCommand("expect-log-contains", logCheck(true), true);
  runner.addCommand(
      "expect-no-log",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        Log::get().flush();
        for (const auto& e : Log::get().entriesFrom(r.logCursor_))
          if (e.text.find(l.words[1].text) != std::string::npos)
            throw ScenarioFailure("no log entry containing " + quote(l.words[1].text), quote(e.text));
      },
      true);
  runner.addCommand(
      "expect-gui-label",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        if (l.words.size() != 2 && l.words.size() != 6) throw ScenarioError("expect-gui-label takes TEXT [X Y W H]");
        const std::string& want = l.words[1].text;
        std::string seen;
        for (const auto& item : r.engine().gui().lastPass()) {
          if (item.kind != GuiItem::Label) continue;
          if (!seen.empty()) seen += ", ";
          // Collected before the text is compared, so a failure also shows a label with the right
          // text in the wrong place.
          seen += quote(item.text) + " at (" + fmt(item.rect.x) + " " + fmt(item.rect.y) + " " + fmt(item.rect.w) + " " +
                  fmt(item.rect.h) + ")";
          if (item.text != want) continue;
          if (l.words.size() == 6) {
            const Rect rr{R::parseFloat(l.words[2]), R::parseFloat(l.words[3]), R::parseFloat(l.words[4]), R::parseFloat(l.words[5])};
            // Each of the four numbers may be off by half a unit. A misplaced label does not end
            // the search, since another may carry the same text.
            if (std::fabs(rr.x - item.rect.x) > 0.5f || std::fabs(rr.y - item.rect.y) > 0.5f ||
                std::fabs(rr.w - item.rect.w) > 0.5f || std::fabs(rr.h - item.rect.h) > 0.5f)
              continue;
          }
          return;
        }
        throw ScenarioFailure("a GUI label " + quote(want), seen.empty() ? "no labels" : seen);
      },
      true);
  runner.addCommand(
      "expect-gui-button",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        for (const auto* list : {&r.engine().gui().lastPass(), &r.engine().gui().callItems()})
          for (const auto& item : *list)
            if (item.kind == GuiItem::Button && item.text == l.words[1].text) return;
        throw ScenarioFailure("a GUI button " + quote(l.words[1].text), "none");
      },
      true);

  runner.addCommand(
      "log-mark",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 0, 0);
        Log::get().flush();
        r.logCursor_ = Log::get().nextSeq();
      },
      false);
}

}  // namespace bg
