// Bad scene files are reported with file, JSON pointer and what was expected, and never half-load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/register.hpp"
#include "platform/scene_loader.hpp"
#include "support/game_fixture.hpp"
#include "support/content.hpp"
#include "support/temp_dir.hpp"

using namespace bg;

namespace {

// Gives the tests that load scenes into a running engine a group of their own; engine(),
// loadScene() and at() come from GameFixture.
class SceneLoaderTest : public bgtest::GameFixture {};

// The cases live in the bad_scenes directory, and each file carries its own expectation, so a new
// case needs only a new .json file there. A file that parses must either have no "comment" or one
// holding "expect: " with both parts; one that does not parse is checked against a fixed text
// instead.
TEST_F(SceneLoaderTest, EveryBadFileIsRejectedWithItsPointer) {
  const std::filesystem::path dir = std::filesystem::path(BUSGAME_TEST_DIR) / "bad_scenes";
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    // Each bad file says what it must report in its "comment": "expect: POINTER: TEXT".
    std::ifstream in(entry.path());
    // The false argument makes a syntax error come back as a discarded value instead of an
    // exception, so files that are broken on purpose reach the else branch below.
    Json doc = Json::parse(in, nullptr, false);
    std::string expectPtr, expectText;
    if (!doc.is_discarded() && doc.contains("comment")) {
      const std::string c = doc["comment"].get<std::string>();
      const auto p = c.find("expect: ");
      ASSERT_NE(p, std::string::npos) << entry.path();
      // Skips the 8 characters of "expect: ". The first ": " after that ends the pointer, so
      // "expect: /objects/0: no such class" gives "/objects/0" and "no such class"; a colon later
      // in the text does no harm.
      const std::string rest = c.substr(p + 8);
      const auto colon = rest.find(": ");
      expectPtr = rest.substr(0, colon);
      expectText = rest.substr(colon + 2);
    } else {
      // An empty pointer matches a problem at any place in the loop below.
      expectPtr = "";  // wherever the parser stopped
      expectText = "not valid JSON";
    }
    SceneLoader loader(engine());
    try {
      loader.loadFile(entry.path().string());
      ADD_FAILURE() << entry.path() << " loaded but should not";
    } catch (const SceneLoadError& e) {
      // One matching problem is enough, since a file may report several. A problem at the document
      // root has an empty pointer and is compared as "/", so that is what a file has to write to
      // expect one there.
      bool found = false;
      for (const auto& pr : e.problems())
        if ((expectPtr.empty() || (pr.pointer.empty() ? "/" : pr.pointer) == expectPtr) &&
            pr.message.find(expectText) != std::string::npos)
          found = true;
      EXPECT_TRUE(found) << entry.path() << " reported:\n" << e.what() << "\nwanted " << expectPtr << ": " << expectText;
      EXPECT_EQ(e.problems().front().file, entry.path().string());
    }
    ++checked;
  }
  // Without a lower bound, a wrong or emptied directory would let the loop check nothing and still
  // pass.
  EXPECT_GE(checked, 6);
}

// The second document is well-formed JSON, so the failure comes from building the scene and not
// from parsing it. Name and object are both checked, because a half-finished switch could keep one
// and lose the other.
TEST_F(SceneLoaderTest, AFailedLoadKeepsThePreviousScene) {
  loadScene(R"({"objects": [{"name": "Kept"}]})", "Good");
  EXPECT_THROW(engine().loadSceneJson(Json::parse(R"({"objects": [{"name": "X", "components": [{"class": "Nope"}]}]})"), "Bad"),
               SceneLoadError);
  EXPECT_EQ(engine().activeSceneName(), "Good");
  EXPECT_NE(engine().findPath("/Kept"), nullptr);
}

// Two objects are made from one template, each overriding different fields: Stop1 its position,
// Stop2 its active flag. What an instance leaves out has to come from the template.
TEST_F(SceneLoaderTest, TemplatesCopyWithRelativeReferencesAndOverrides) {
  loadScene(R"({
    "templates": {"Stop": {"name": "Stop", "tag": "stop", "children": [{"name": "Sign"}],
                           "components": [{"class": "LevelZero", "fields": {"levelZero": "./Sign", "MainGame": "."}}]}},
    "objects": [{"template": "Stop", "name": "Stop1", "position": [1, 2, 3]},
                {"template": "Stop", "name": "Stop2", "active": false}]
  })", "T", false);
  Object& s1 = at("/Stop1");
  // Stop1 sets no tag of its own, so "stop" can only have been copied from the template.
  EXPECT_EQ(s1.tag, "stop");
  EXPECT_FLOAT_EQ(s1.position().y, 2.0f);
  ASSERT_EQ(s1.childCount(), 1u);
  EXPECT_FALSE(at("/Stop2").activeSelf());
}

}  // namespace

namespace {

// Each limit holds exactly: a scene at the limit loads, one past it is refused with a clear message.
class SceneLimitsTest : public bgtest::GameFixture {
protected:
  // Loads with limits small enough to reach in a short document. Returns an empty string when the
  // scene loads and the full error text when it is refused, so a test compares with "" for the one
  // and searches for a message in the other. Only SceneLoadError is caught: a typing mistake in a
  // test's JSON escapes as a parse exception and fails the test.
  std::string load(const std::string& json) {
    SceneLimits limits;
    limits.maxObjects = 10;
    limits.maxHierarchyDepth = 4;
    limits.maxTemplateDepth = 2;
    SceneLoader loader(engine(), limits);
    try {
      loader.loadJson(Json::parse(json), "t.json");
      return "";
    } catch (const SceneLoadError& e) {
      return e.what();
    }
  }
};

TEST_F(SceneLimitsTest, ObjectsDepthAndTemplatesAtTheBoundary) {
  // A template of four objects used twice, plus two roots: ten in all.
  const std::string four = R"("templates": {"Four": {"name": "f", "children": [{"name": "a"}, {"name": "b"}, {"name": "c"}]}})";
  EXPECT_EQ(load("{" + four + R"(, "objects": [{"template": "Four"}, {"template": "Four"}, {"name": "x"}, {"name": "y"}]})"), "");
  // One root more makes 4 + 4 + 3 = 11 objects. The pointer gives the place in the document's
  // list, where "z" has index 4, and not the running count of expanded objects.
  EXPECT_NE(load("{" + four + R"(, "objects": [{"template": "Four"}, {"template": "Four"}, {"name": "x"}, {"name": "y"}, {"name": "z"}]})")
                .find("t.json: /objects/4: more than 10 objects in one scene"),
            std::string::npos);
  // An unused template counts too: it is built once on its own to be checked.
  const std::string two = R"("templates": {"Four": {"name": "f", "children": [{"name": "a"}, {"name": "b"}, {"name": "c"}]},
                                           "Spare": {"name": "s", "children": [{"name": "a"}, {"name": "b"}, {"name": "c"}]}})";
  // The two uses of Four take 8 of the 10, and the 4 objects of Spare would make 12. The error
  // points at Spare, which shows that the objects list is counted before the unused template.
  EXPECT_NE(load("{" + two + R"(, "objects": [{"template": "Four"}, {"template": "Four"}]})")
                .find("t.json: /templates/Spare: more than 10 objects in one scene"),
            std::string::npos);
  // Four objects, one inside the other: exactly the allowed depth when "1" is a root, and one
  // level too many under another object.
  const std::string chain4 = R"({"name": "1", "children": [{"name": "2", "children": [{"name": "3", "children": [{"name": "4"}]}]}]})";
  EXPECT_EQ(load(R"({"objects": [)" + chain4 + "]}"), "");
  // The fifth level arrives through a template: the depth counts expanded objects.
  EXPECT_NE(load(R"({"templates": {"Deep": )" + chain4 + R"(}, "objects": [{"name": "0", "children": [{"template": "Deep"}]}]})")
                .find("objects nest deeper than 4 levels"),
            std::string::npos);
  // Only templates count towards this depth, not the object that uses them: B on A makes two
  // levels and loads, while C on B on A below makes three.
  EXPECT_EQ(load(R"({"templates": {"A": {"name": "a"}, "B": {"template": "A"}}, "objects": [{"template": "B"}]})"), "");
  EXPECT_NE(load(R"({"templates": {"A": {"name": "a"}, "B": {"template": "A"}, "C": {"template": "B"}}, "objects": [{"template": "C"}]})")
                .find("templates nest deeper than 2 levels"),
            std::string::npos);
}

// Each document has an empty objects list, so its settings are the only thing that can fail: a
// number beyond a float, text where a number belongs, a colour of two components and an unknown
// material. The good scene is loaded once, before the loop, so every round also relies on the
// earlier failures having left it in place.
TEST_F(SceneLimitsTest, BadSettingsLeaveTheRunningSceneAlone) {
  loadScene(R"({"settings": {"ambient": [0.2, 0.2, 0.2]}, "objects": [{"name": "Kept"}]})", "Good");
  for (const char* bad : {R"({"settings": {"ambient": [0.2, 0.2, 1e39]}, "objects": []})",
                          R"({"settings": {"fog": {"density": "thick"}}, "objects": []})",
                          R"({"settings": {"fog": {"color": [1, 1]}}, "objects": []})",
                          R"({"settings": {"sky": "NoSuchMaterial"}, "objects": []})"}) {
    EXPECT_THROW(engine().loadSceneJson(Json::parse(bad), "Bad"), SceneLoadError) << bad;
    EXPECT_EQ(engine().activeSceneName(), "Good");
    EXPECT_NE(engine().findPath("/Kept"), nullptr);
  }
}

TEST_F(SceneLimitsTest, ParseErrorsNameWhereTheyHappen) {
  struct Case {
    const char* text;
    const char* pointer;
    const char* message;
  };
  // The last argument of parseSceneJson below sets the nesting limit to 4. The first case opens
  // exactly four containers, so it gets past the limit and fails on its number. In the third, four
  // arrays open and the fifth, at /0/0/0/0, is refused. The cut-off object is reported at
  // /objects/0 itself, because no further member name was read.
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "position": [0, 1e400, 0]}]})", "/objects/0/position/1", "number too large: 1e400"},
      {R"({"objects": [{"name": "A",)", "/objects/0", "not valid JSON"},
      {R"([[[[[[[[[[)", "/0/0/0/0", "nesting deeper than 4 levels"},
      {"", "", "not valid JSON"},
  };
  for (const auto& c : cases) {
    try {
      parseSceneJson(c.text, "t.json", 4);
      ADD_FAILURE() << c.text;
    } catch (const SceneLoadError& e) {
      // Parsing stops at the first error, so there is one problem; the assertion also guards the
      // [0] below.
      ASSERT_EQ(e.problems().size(), 1u);
      EXPECT_EQ(e.problems()[0].pointer, c.pointer) << c.text;
      EXPECT_NE(e.problems()[0].message.find(c.message), std::string::npos) << e.what();
    }
  }
}


// The scene reader is its own; nlohmann's parser is the reference it must agree with on what is
// JSON and what each document holds (types included: signed, unsigned and floating numbers).
TEST(SceneJson, AgreesWithTheReferenceParser) {
  // The integers sit at the edges of their types: 18446744073709551615 is the largest unsigned
  // 64-bit value, and one more has to become a floating number. Repeated keys and a leading byte
  // order mark must be treated as the reference treats them.
  const std::string valid[] = {
      R"({"a": [1, -2, 3.5, -0.25e-3, 1E2, 0, -0, 18446744073709551615, -9223372036854775808]})",
      R"({"big": 18446744073709551616, "neg": -9223372036854775809, "tiny": 1e-400})",
      R"({"s": "q\"b\\s\/n\n\r\t\b\f", "u": "\u00e9\u20AC\ud83d\ude00", "raw": "é€😀", "e": ""})",
      R"({"t": true, "f": false, "n": null, "o": {}, "l": [], "deep": [[[{"x": [{}]}]]]})",
      "\xEF\xBB\xBF {\"bom\": 1}",
      " \t\r\n[ 1 , 2 ]\n ",
      R"({"dup": 1, "dup": [2]})",
      "\"just a string\"", "7", "null",
  };
  for (const auto& text : valid) {
    Json mine;
    ASSERT_NO_THROW(mine = parseSceneJson(text, "t.json")) << text;
    const Json ref = Json::parse(text);
    // Comparison alone is not enough, since nlohmann holds 1 and 1.0 to be equal; the printed text
    // tells them apart.
    EXPECT_EQ(mine, ref) << text;
    EXPECT_EQ(mine.dump(), ref.dump()) << text;  // equal numbers of the same kind print the same
  }
  // Besides broken structure and numbers, the list has surrogate escapes without their partner, a
  // raw control character and malformed UTF-8 inside strings.
  const std::string invalid[] = {
      "", " ", "{", "}", "[1,]", "[1 2]", "{\"a\" 1}", "{\"a\": 1,}", "{a: 1}", "{\"a\": 1} x", "[01]", "[1.]",
      "[.5]", "[1e]", "[-]", "[+1]", "[tru]", "[nul]", "[True]", "[\"a]", "[\"\\x\"]", "[\"\\u12g4\"]",
      "[\"\\ud800\"]", "[\"\\udc00\"]", "[\"\\ud800\\u0041\"]", std::string("[\"a\x01\"]"), "[\"\xC0\xAF\"]",
      "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]", "[\"\xE2\x82\"]", "[\"\xFF\"]",
      "[1e400]", "[-1e400]", "// c\n[1]", "[NaN]",
  };
  for (const auto& text : invalid) {
    EXPECT_THROW(parseSceneJson(text, "t.json"), SceneLoadError) << text;
    // Keeps the list honest: a text the reference accepts does not belong here.
    EXPECT_TRUE(Json::parse(text, nullptr, false).is_discarded()) << "the reference takes " << text;
  }
}

TEST(SceneJson, ReadsEveryShippedSceneAsTheReferenceDoes) {
  const std::filesystem::path dir = std::filesystem::path(bgtest::contentDir()) / "scenes";
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    // Binary mode keeps line endings as they are in the file, so both parsers get its exact bytes.
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(parseSceneJson(text, entry.path().string()), Json::parse(text)) << entry.path();
    ++read;
  }
  EXPECT_GT(read, 0);
}

TEST(SceneJson, ErrorsSayWhereInTheTextAndTheDocument) {
  using namespace std::string_view_literals;
  // A string_view carries its length, so the text of the first case keeps its NUL byte; a plain C
  // string would end before it.
  struct Case {
    std::string_view text;
    const char* pointer;
    const char* message;
  };
  const Case cases[] = {
      // A NUL byte ends nlohmann's text; here it is what it is, a byte after the document.
      {"[1]\0"sv, "", "unexpected byte 0x00 after the end of the document"},
      {"{\"a\": [1,\n  2 x]}", "/a/2", "not valid JSON at byte 14: expected ',' or ']' but found 'x' (line 2, column 5)"},
      {R"({"a/b~": {"c": tru}})", "/a~1b~0/c", "expected a value but found 't'"},
      {R"({"objects": [{"name": "A"}, {"name": 5,, }]})", "/objects/1", "expected a member name in double quotes but found ','"},
      {R"([{"k": "\q"}])", "/0/k", "unknown escape \\q in a string"},
      {"[1] [2]", "", "unexpected '[' after the end of the document"},
  };
  for (const auto& c : cases) {
    try {
      parseSceneJson(c.text, "t.json");
      ADD_FAILURE() << c.text;
    } catch (const SceneLoadError& e) {
      ASSERT_EQ(e.problems().size(), 1u);
      EXPECT_EQ(e.problems()[0].file, "t.json");
      EXPECT_EQ(e.problems()[0].pointer, c.pointer) << c.text;
      EXPECT_NE(e.problems()[0].message.find(c.message), std::string::npos) << e.what();
    }
  }
}


TEST_F(SceneLoaderTest, ScenesReadAheadLoadAsTheirFilesAreNow) {
  // Whether the background read has reached a file or not when it loads, the load builds the
  // file's text as it is at that moment, and a bad file reports its own problem.
  bgtest::TempDir dir;
  // Replaces the file and returns its full path. The stream is a temporary, closed at the end of
  // its statement, so the text is written out before the function returns.
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir.path() / name, std::ios::binary) << text;
    return (dir.path() / name).string();
  };
  const std::string a = write("a.json", R"({"objects": [{"name": "First"}]})");
  // The text stops where the value of "name" should begin, which is why the problem is expected at
  // /objects/0/name.
  const std::string bad = write("bad.json", R"({"objects": [{"name": )");
  const std::string missing = (dir.path() / "missing.json").string();
  auto rootName = [&](const std::string& file) {
    SceneLoader loader(engine());
    return loader.loadFile(file).roots.at(0)->name;
  };
  // Returns "loaded" when nothing is thrown, so a file that is wrongly accepted fails the searches
  // below with a readable text.
  auto problemOf = [&](const std::string& file) {
    try {
      SceneLoader loader(engine());
      loader.loadFile(file);
    } catch (const SceneLoadError& e) {
      return e.problems().at(0).pointer + ": " + e.problems().at(0).message;
    }
    return std::string("loaded");
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round ? "after the read-ahead" : "racing the read-ahead");
    // The previous round left "Second" in the file, so it is put back before the next read-ahead.
    write("a.json", R"({"objects": [{"name": "First"}]})");
    prefetchSceneFiles({a, bad, missing});
    if (round) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(rootName(a), "First");
    EXPECT_NE(problemOf(bad).find("/objects/0/name: not valid JSON"), std::string::npos) << problemOf(bad);
    EXPECT_NE(problemOf(missing).find("cannot open the scene file"), std::string::npos) << problemOf(missing);
    // The file changes after it was read ahead and loaded once; a load that still used the earlier
    // text would give "First".
    write("a.json", R"({"objects": [{"name": "Second"}]})");
    EXPECT_EQ(rootName(a), "Second");
  }
}
}  // namespace
