nvs_fuzz_target(fuzz_jpeg ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_jpeg.cpp
  ${CMAKE_SOURCE_DIR}/canvas/JpegDecoder.cpp
  ${CMAKE_SOURCE_DIR}/canvas/TileAcceptance.cpp
  ${CMAKE_SOURCE_DIR}/canvas/TileMath.cpp)
find_package(JPEG REQUIRED)
target_link_libraries(fuzz_jpeg PRIVATE JPEG::JPEG)
