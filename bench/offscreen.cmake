# A level played in the window for 3,000 frames on the offscreen driver (llvmpipe, two threads):
# peak memory after 300 and after 3,000 frames, and the frame-rate overlay against frames / wall time.
bg_bench(bench_offscreen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_offscreen.cpp LIBS bg_app)
