// The scene files' JSON reader. nlohmann's own lexer reads a megabyte-sized town in tens of
// milliseconds (it copies every token through a character-wise adapter and parses numbers through
// the locale); scenes are loaded while the player waits, so this reads the text in place and builds
// the same document directly. Nesting is bounded as it goes and every error names the JSON pointer
// of the value it happened in.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene_loader.hpp"

namespace bg {

void appendPointerKey(std::string& out, std::string_view key) {
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
}

namespace {

class SceneJsonReader {
public:
  SceneJsonReader(std::string_view text, const std::string& file, int maxNesting)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), file_(file), max_(maxNesting) {}

  Json read() {
    // A byte-order mark is tolerated, as editors on some systems write one.
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    Json root;
    Json* slot = &root;
    for (;;) {
      // A value goes into slot.
      skipSpace();
      if (p_ == end_) fail("unexpected end of the text; expected a value");
      const char c = *p_;
      if (c == '{' || c == '[') {
        if (static_cast<int>(levels_.size()) >= max_) nestingTooDeep();
        ++p_;
        const bool array = c == '[';
        if (array) *slot = Json::array();
        else *slot = Json::object();
        levels_.push_back({slot, array, 0, nullptr});
        skipSpace();
        if (p_ < end_ && *p_ == (array ? ']' : '}')) {
          ++p_;
          levels_.pop_back();
        } else if (array) {
          slot = nextElement();
          continue;
        } else {
          slot = nextMember();
          continue;
        }
      } else {
        scalar(*slot);
      }
      // The value is complete: carry on in the container around it.
      slot = nullptr;
      while (!slot) {
        if (levels_.empty()) {
          skipSpace();
          if (p_ != end_) fail(std::string("unexpected ") + describe() + " after the end of the document");
          return root;
        }
        Level& top = levels_.back();
        if (top.array) ++top.count;
        else top.key = nullptr;
        skipSpace();
        const char close = top.array ? ']' : '}';
        if (p_ < end_ && *p_ == ',') {
          ++p_;
          slot = top.array ? nextElement() : nextMember();
        } else if (p_ < end_ && *p_ == close) {
          ++p_;
          levels_.pop_back();
        } else {
          fail(std::string("expected ',' or '") + close + "' but found " + describe());
        }
      }
    }
  }

private:
  struct Level {
    Json* value;
    bool array;
    std::size_t count;        // elements completed (arrays)
    const std::string* key;   // the member whose value is being read (objects), or none
  };

  Json* nextElement() {
    auto& arr = levels_.back().value->get_ref<Json::array_t&>();
    arr.emplace_back();
    return &arr.back();
  }

  Json* nextMember() {
    skipSpace();
    if (p_ == end_ || *p_ != '"') fail("expected a member name in double quotes but found " + describe());
    key_.clear();
    string(key_);
    skipSpace();
    if (p_ == end_ || *p_ != ':') fail("expected ':' after the member name but found " + describe());
    ++p_;
    Level& top = levels_.back();
    auto& obj = top.value->get_ref<Json::object_t&>();
    // A repeated name keeps its last value, as every JSON reader here does.
    auto [it, fresh] = obj.try_emplace(key_);
    if (!fresh) it->second = Json();
    top.key = &it->first;
    return &it->second;
  }

  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  void scalar(Json& out) {
    const char c = *p_;
    if (c == '"') {
      std::string s;
      string(s);
      out = std::move(s);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      number(out);
    } else if (literal("true")) {
      out = true;
    } else if (literal("false")) {
      out = false;
    } else if (literal("null")) {
      out = nullptr;
    } else {
      fail("expected a value but found " + describe());
    }
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) return false;
    p_ += word.size();
    return true;
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  unsigned hex4() {
    if (end_ - p_ < 4) fail("expected four hexadecimal digits after \\u");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hexDigit(p_[i]);
      if (d < 0) fail("expected four hexadecimal digits after \\u");
      v = v * 16 + static_cast<unsigned>(d);
    }
    p_ += 4;
    return v;
  }

  static void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong forms, no surrogates,
  // nothing above U+10FFFF), or 0.
  std::size_t utf8Length(const char* p) const {
    const auto b = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p[i]); };
    const std::ptrdiff_t left = end_ - p;
    const unsigned char c = b(0);
    auto cont = [&](std::ptrdiff_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
      return i < left && b(i) >= lo && b(i) <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
  }

  // Reads the string at p_ (its opening quote) into out.
  void string(std::string& out) {
    ++p_;
    for (;;) {
      const char* run = p_;
      while (p_ < end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++p_;
      }
      out.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ == end_) fail("unexpected end of the text inside a string");
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return;
      }
      if (c < 0x20) fail("a control character must be escaped inside a string");
      if (c >= 0x80) {
        const std::size_t n = utf8Length(p_);
        if (!n) fail("the string is not valid UTF-8");
        out.append(p_, n);
        p_ += n;
        continue;
      }
      // A backslash.
      ++p_;
      if (p_ == end_) fail("unexpected end of the text inside a string");
      switch (*p_++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xDC00 && cp <= 0xDFFF) fail("a low surrogate \\u escape without a high one before it");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') fail("a high surrogate \\u escape without a low one after it");
            p_ += 2;
            const unsigned lo = hex4();
            if (lo < 0xDC00 || lo > 0xDFFF) fail("a high surrogate \\u escape without a low one after it");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          appendUtf8(out, cp);
          break;
        }
        default: --p_; fail("unknown escape \\" + std::string(1, *p_) + " in a string");
      }
    }
  }

  void number(Json& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    auto digits = [&] {
      const char* d = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ - d;
    };
    if (p_ == end_ || *p_ < '0' || *p_ > '9') fail("expected a digit in a number");
    if (*p_ == '0') ++p_;
    else digits();
    bool integral = true;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      integral = false;
      if (!digits()) fail("expected a digit after the decimal point");
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      integral = false;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) fail("expected a digit in the exponent");
    }
    const std::string_view token(start, static_cast<std::size_t>(p_ - start));
    if (integral) {
      // Whole numbers keep their exact value, signed or not as the text has it; one too large for
      // 64 bits is read as a floating-point number instead.
      if (negative) {
        std::int64_t v = 0;
        const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        if (r.ec == std::errc{}) {
          out = static_cast<Json::number_integer_t>(v);
          return;
        }
      } else {
        std::uint64_t v = 0;
        const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        if (r.ec == std::errc{}) {
          out = static_cast<Json::number_unsigned_t>(v);
          return;
        }
      }
    }
    double v = 0;
    const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
      // from_chars reports underflow and overflow alike: only the overflow is an error.
      v = std::strtod(std::string(token).c_str(), nullptr);
      if (!std::isfinite(v)) {
        p_ = start;
        fail("number too large: " + std::string(token.substr(0, 40)));
      }
    } else if (r.ec != std::errc{}) {
      p_ = start;
      fail("not a number: " + std::string(token.substr(0, 40)));
    }
    out = v;
  }

  // What stands at p_, for messages.
  std::string describe() const {
    if (p_ == end_) return "the end of the text";
    const auto c = static_cast<unsigned char>(*p_);
    if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    static const char* hex = "0123456789ABCDEF";
    return std::string("byte 0x") + hex[c >> 4] + hex[c & 15];
  }

  // Where the value being read goes: each level's index or member name.
  std::string pointer() const {
    std::string out;
    for (const Level& l : levels_) {
      // An array's element being read has the index of the elements completed before it; an
      // object names its member once the member's name is read.
      if (l.array) {
        out += '/' + std::to_string(l.count);
      } else if (l.key) {
        out += '/';
        appendPointerKey(out, *l.key);
      }
    }
    return out;
  }

  [[noreturn]] void fail(const std::string& what) {
    const std::size_t at = static_cast<std::size_t>(p_ - begin_);
    std::size_t line = 1, column = 1;
    for (const char* q = begin_; q < p_; ++q) {
      if (*q == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    throw SceneLoadError({{file_, pointer(),
                           "not valid JSON at byte " + std::to_string(at) + ": " + what + " (line " +
                               std::to_string(line) + ", column " + std::to_string(column) + ")"}});
  }

  [[noreturn]] void nestingTooDeep() {
    throw SceneLoadError({{file_, pointer(), "nesting deeper than " + std::to_string(max_) + " levels"}});
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  const std::string& file_;
  int max_;
  std::vector<Level> levels_;
  std::string key_;
};

}  // namespace

Json parseSceneJson(std::string_view text, const std::string& file, int maxNesting) {
  return SceneJsonReader(text, file, maxNesting).read();
}

}  // namespace bg
