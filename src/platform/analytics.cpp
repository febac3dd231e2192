/*
 * Holds one unowned, process-wide pointer to the service; after installing null, analytics()
 * throws again.
 */
#include "platform/analytics.hpp"

#include <stdexcept>

namespace bg {

namespace {
Analytics* g_analytics = nullptr;
}

Analytics& analytics() {
  if (!g_analytics) throw std::logic_error("no analytics service installed");
  return *g_analytics;
}
void installAnalytics(Analytics* a) { g_analytics = a; }

}  // namespace bg
