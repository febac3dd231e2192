#pragma once
// The settings' part in a windowed run: what the window opens with (the command line wins for
// the run), and what the run leaves behind to remember (only what the command line did not set).
#include <string>

#include "app/options.hpp"
#include "platform/sdl/sdl_window.hpp"
#include "platform/settings.hpp"

namespace bg {

/// The window's start-up configuration from the settings, overridden by --geometry,
/// --fullscreen and --windowed.
WindowConfig windowConfigFor(const Settings& s, const Options& opts);

/// s with the window's size, place, display and fullscreen state at the end of the run; values
/// the command line chose for this run are left as they were. The windowed size and place are
/// kept while fullscreen, which covers the display.
Settings rememberWindow(Settings s, const WindowPlacement& at, const Options& opts);

/// Loads the settings at path (empty: the defaults), telling the player on stderr and in the
/// log when a bad file was put aside.
Settings loadSettingsReporting(const std::string& path);

}  // namespace bg
