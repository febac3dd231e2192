#pragma once
// The fields that carry a choice from one scene to the next. The menu writes the bus and level the
// gameplay scene plays; the level's next action writes what the menu opens when it comes back. Each
// side reads what the other wrote, so the fields live here, below both, and neither folder depends on
// the other. Scenes and scenarios name them after the classes that declare them for the player
// (`MenuManager._index`, `GameManager.isNexttrain`, `Gamecontroller.ms`): those classes hold
// references to these, so both names are one value.

/// The menu's choice for the gameplay scene (`MenuManager._index`, `MenuManager.currentLevelIndex`).
struct MenuChoice {
  /// The bus index shown in a garage; it carries the chosen bus into the gameplay scene.
  static inline int _index = 0;
  /// The level index launched last.
  static inline int currentLevelIndex = 0;
};

/// What the menu opens by itself at its next start, as the last level asked.
struct NextMenu {
  /// Reopen the garage of that mode (`GameManager.isNexttrain` ... `GameManager.isNextPass`); the
  /// menu serves the first one set and clears it.
  static inline bool isNexttrain = false;
  static inline bool isNextschool = false;
  static inline bool isNextambu = false;
  static inline bool isNextPass = false;
  /// Open a level selection (`Gamecontroller.ms`); cleared when one opens.
  static inline bool ms = false;
};
