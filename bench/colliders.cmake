# Loading and stepping thousands of colliders on one object (component lookup by type at scale).
bg_bench(bench_colliders SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_colliders.cpp LIBS bg_app bg_bullet)
