nvs_fuzz_target(fuzz_sounder ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_sounder.cpp
  ${CMAKE_SOURCE_DIR}/navigation/DepthSentenceParser.cpp
  ${CMAKE_SOURCE_DIR}/gnss/NmeaSentence.cpp
  ${CMAKE_SOURCE_DIR}/gnss/SounderFormat.cpp
  ${CMAKE_SOURCE_DIR}/platform/ScanPattern.cpp)
