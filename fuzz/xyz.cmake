nvs_fuzz_target(fuzz_xyz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_xyz.cpp
  ${CMAKE_SOURCE_DIR}/navigation/XyzReader.cpp
  ${CMAKE_SOURCE_DIR}/platform/SystemPages.cpp
  ${CMAKE_SOURCE_DIR}/platform/ParallelFor.cpp)
