# Physics step with a bus, 300 static boxes and 50 triggers; crowd update with 20 agents.
bg_bench(bench_physics SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_physics.cpp LIBS bg_app bg_bullet bg_detour)
