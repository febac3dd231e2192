# Latency of the SQLite preference store: a durable write and a read (median and 99th percentile).
bg_bench(bench_prefs SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_prefs.cpp LIBS bg_sqlite)
