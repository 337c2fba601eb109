orv_bench(bench_window_stall window_stall.cpp DEPS plugin_view probe_harness)
if(TARGET bench_window_stall)
  target_compile_definitions(bench_window_stall PRIVATE ORV_BINARY_DIR="${PROJECT_BINARY_DIR}")
endif()
