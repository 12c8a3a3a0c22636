# quorlin_test(NAME SOURCES... LIBS lib...)
# One GoogleTest executable, registered test by test with CTest.
function(quorlin_test name)
  cmake_parse_arguments(QT "" "" "LIBS" ${ARGN})
  add_executable(${name} ${QT_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${QT_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QUORLIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# quorlin_bench(NAME SOURCES... LIBS lib...)
# One Google Benchmark executable; benchmarks are run by hand, never by CTest.
function(quorlin_bench name)
  cmake_parse_arguments(QB "" "" "LIBS" ${ARGN})
  add_executable(${name} ${QB_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${QB_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
