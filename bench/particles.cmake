# 10,000 live particles in the window at 1280 x 720 on the offscreen driver (llvmpipe, two threads):
# the frame with them against the frame without (target: under 2 ms more).
bg_bench(bench_particles SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_particles.cpp LIBS bg_app)
