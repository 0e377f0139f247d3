nvs_fuzz_target(fuzz_drawingfile ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_drawingfile.cpp
  ${CMAKE_SOURCE_DIR}/canvas/DrawingCodec.cpp
  ${CMAKE_SOURCE_DIR}/canvas/DrawingText.cpp
  ${CMAKE_SOURCE_DIR}/canvas/CodePage.cpp
  ${CMAKE_SOURCE_DIR}/platform/SystemPages.cpp
  ${CMAKE_SOURCE_DIR}/platform/ParallelFor.cpp)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
target_link_libraries(fuzz_drawingfile PRIVATE ZLIB::ZLIB Threads::Threads)
