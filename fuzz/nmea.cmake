nvs_fuzz_target(fuzz_nmea ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_nmea.cpp
  ${CMAKE_SOURCE_DIR}/gnss/NmeaLineFramer.cpp
  ${CMAKE_SOURCE_DIR}/gnss/NmeaSentence.cpp
  ${CMAKE_SOURCE_DIR}/gnss/NmeaDecoder.cpp
  ${CMAKE_SOURCE_DIR}/gnss/GgaSentence.cpp
  ${CMAKE_SOURCE_DIR}/gnss/RmcSentence.cpp
  ${CMAKE_SOURCE_DIR}/gnss/VtgSentence.cpp)
