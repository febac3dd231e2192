# The autopilot in the real gameplay scene: game seconds per wall second, the physics step's share
# of a frame, the load of "GamePlayScene" and the peak memory.
bg_bench(bench_autopilot SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_autopilot.cpp LIBS bg_app)
