nvs_fuzz_target(fuzz_dxf ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_dxf.cpp
  ${CMAKE_SOURCE_DIR}/canvas/DxfReader.cpp
  ${CMAKE_SOURCE_DIR}/canvas/CodePage.cpp)
