orv_bench(bench_trading_view trading_view.cpp DEPS plugin_view probe_harness)
if(TARGET bench_trading_view)
  target_compile_definitions(bench_trading_view PRIVATE ORV_BINARY_DIR="${PROJECT_BINARY_DIR}")
endif()
