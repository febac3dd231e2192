# Content is read from the source tree (BUSGAME_CONTENT or the path compiled in).
