# Frames per second of 2,000 boxes at 1280 x 720 (run under SDL_VIDEODRIVER=offscreen and
# LP_NUM_THREADS=2 for the llvmpipe figure).
bg_bench(bench_render SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_render.cpp LIBS bg_app)
