/*
 * Gives the pose of a recorded run at any moment, and turns the run into text and back. save
 * writes a header line and then eight numbers per pose, and load takes that same layout back. The
 * binary search in at needs poses sorted by time, which load enforces.
 */
#include "gameplay/GhostTrack.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>


GhostPose GhostTrack::at(float t) const {
  if (poses.empty()) return {};
  if (t <= poses.front().time) return poses.front();
  if (t >= poses.back().time) return poses.back();
  // t lies strictly between the two ends here, so next is neither the first pose nor end(). With
  // poses at 2 s and 4 s, t = 3 gives k = 0.5.
  const auto next = std::upper_bound(poses.begin(), poses.end(), t, [](float v, const GhostPose& p) { return v < p.time; });
  const GhostPose& b = *next;
  const GhostPose& a = *(next - 1);
  const float span = b.time - a.time;
  const float k = span > 0 ? (t - a.time) / span : 0.0f;
  return GhostPose{t, a.position + (b.position - a.position) * k, glm::slerp(a.rotation, b.rotation, k)};
}

std::string GhostTrack::save() const {
  std::string out = "busgame ghost 1 " + std::to_string(duration) + "\n";
  char line[160];
  for (const auto& p : poses) {
    std::snprintf(line, sizeof line, "%.3f %.4f %.4f %.4f %.6f %.6f %.6f %.6f\n", static_cast<double>(p.time),
                  static_cast<double>(p.position.x), static_cast<double>(p.position.y), static_cast<double>(p.position.z),
                  static_cast<double>(p.rotation.w), static_cast<double>(p.rotation.x), static_cast<double>(p.rotation.y),
                  static_cast<double>(p.rotation.z));
    out += line;
  }
  return out;
}

bool GhostTrack::load(const std::string& text) {
  poses.clear();
  duration = 0;
  std::istringstream in(text);
  std::string magic, kind;
  int version = 0;
  float d = 0;
  if (!(in >> magic >> kind >> version >> d) || magic != "busgame" || kind != "ghost" || version != 1 || !std::isfinite(d) ||
      d <= 0)
    return false;
  GhostPose p;
  float last = -1;
  while (in >> p.time >> p.position.x >> p.position.y >> p.position.z >> p.rotation.w >> p.rotation.x >> p.rotation.y >>
         p.rotation.z) {
    const float v[] = {p.time, p.position.x, p.position.y, p.position.z, p.rotation.w, p.rotation.x, p.rotation.y, p.rotation.z};
    // A damaged file draws no ghost rather than one that jumps about.
    if (!std::all_of(std::begin(v), std::end(v), [](float x) { return std::isfinite(x) && std::fabs(x) < 1e6f; }) ||
        p.time < last) {
      poses.clear();
      return false;
    }
    // Rounding to six decimals leaves the quaternion slightly off unit length, which slerp
    // expects; one of nearly zero length becomes no rotation.
    const float len = glm::length(p.rotation);
    p.rotation = len > 1e-6f ? p.rotation / len : bg::Quat(1, 0, 0, 0);
    last = p.time;
    poses.push_back(p);
  }
  // Text that is not a number stops the loop before the end of input, which rejects the whole
  // track.
  if (!in.eof() || poses.empty()) {
    poses.clear();
    return false;
  }
  // Set last, so a refused text leaves duration at 0.
  duration = d;
  return true;
}

