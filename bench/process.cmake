orv_bench(bench_process process.cpp DEPS e2e_road)
if(TARGET bench_process)
  target_compile_definitions(bench_process PRIVATE ORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ORV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # The toolkit's floor: a frame with one panel, started and awaited as the program is.
  add_executable(toolkit_floor toolkit_floor.cpp)
  target_link_libraries(toolkit_floor PRIVATE orv_wx)
  add_dependencies(bench_process Pelomar orvella toolkit_floor)
endif()
