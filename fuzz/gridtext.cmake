nvs_fuzz_target(fuzz_gridtext ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_gridtext.cpp
  ${CMAKE_SOURCE_DIR}/canvas/GridTextLoader.cpp
  ${CMAKE_SOURCE_DIR}/canvas/ColourRamp.cpp)
