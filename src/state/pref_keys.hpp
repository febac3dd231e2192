#pragma once
// Every preference key of the game, with its type in the comment. Absent keys read as 0, 0.0 or "".
#include <string>

namespace keys {
inline constexpr const char* ScoreAmount = "ScoreAmount";      // int: the player's coins
inline constexpr const char* levelsUnlocked = "levelsUnlocked";  // int: level index after the one played last
inline constexpr const char* SelectedLevel = "SelectedLevel";  // int: level index launched last
inline constexpr const char* SelectedCar = "SelectedCar";      // int: never written, reads 0
inline constexpr const char* Level = "Level";                  // int: 1 once tap-to-play was tapped
inline constexpr const char* Cash = "Cash";                    // int: coins paid by rewarded videos
inline constexpr const char* music = "music";                  // float: music volume 0..1
inline constexpr const char* sound = "sound";                  // float: sound volume setting 0..1
inline constexpr const char* ui = "ui";                        // string: "Normal" or "Festive"
inline constexpr const char* tm_bus = "tm_bus";                // int: 1 = bus 1 owned
inline constexpr const char* bm_bus = "bm_bus";                // int: 1 = bus 3 owned
inline constexpr const char* am_bus = "am_bus";                // int: 1 = bus 5 owned
inline constexpr const char* pm_bus = "pm_bus";                // int: 1 = bus 7 owned
inline constexpr const char* bust2 = "bust2";                  // int: set to 1 at every menu start
inline constexpr const char* levelZero = "levelZero";          // int: 1 once the first-run level started
inline constexpr const char* adConsent = "adConsent";          // int: 1 = the player consented to personalised ads
// Per level (index 0-19 appended: "bestTime3"), written when the level is completed:
inline std::string bestTime(int level) { return "bestTime" + std::to_string(level); }    // float: fastest time, s
inline std::string bestStars(int level) { return "bestStars" + std::to_string(level); }  // int: most stars, 1-3
}  // namespace keys
