#include "platform/memory_prefs.hpp"

namespace bg {

namespace {
PreferenceStore* g_store = nullptr;
}

PreferenceStore& prefs() {
  if (!g_store) throw std::logic_error("no preference store installed");
  return *g_store;
}
void installPrefs(PreferenceStore* store) { g_store = store; }

int MemoryPrefs::getInt(const std::string& key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return def;
}
float MemoryPrefs::getFloat(const std::string& key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return def;
}
std::string MemoryPrefs::getString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return def;
}
void MemoryPrefs::setInt(const std::string& key, int v) {
  if (failWrites) throw PreferenceWriteError();
  values_[key] = v;
}
void MemoryPrefs::setFloat(const std::string& key, float v) {
  if (failWrites) throw PreferenceWriteError();
  values_[key] = v;
}
void MemoryPrefs::setString(const std::string& key, const std::string& v) {
  if (failWrites) throw PreferenceWriteError();
  values_[key] = v;
}
bool MemoryPrefs::hasKey(const std::string& key) const { return values_.count(key) > 0; }

}  // namespace bg
