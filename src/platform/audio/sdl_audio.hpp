#pragma once
// The sound device on SDL2_mixer: each playing source gets a mixer channel.
#include <memory>
#include <string>

#include "platform/audio.hpp"

namespace bg {

/// Opens the default sound device; nullptr (and why in whyNot) when there is none.
std::unique_ptr<AudioDevice> openSdlAudio(const std::string& audioDir, std::string& whyNot);

}  // namespace bg
