# Ray casts in the real gameplay town through the game's ray API: a wheel's short ray straight
# down, a follow camera's pull-in ray and a fixed probe cast again and again.
bg_bench(bench_rays SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_rays.cpp LIBS bg_app)
