# Frames per second of the windowed game on the real levels and the menu, per quality and size
# (run under SDL_VIDEODRIVER=offscreen, with LP_NUM_THREADS=2 for the two-thread llvmpipe figure).
bg_bench(bench_render SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_render.cpp LIBS bg_app)
