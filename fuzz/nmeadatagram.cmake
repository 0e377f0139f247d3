nvs_fuzz_target(fuzz_nmeadatagram ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_nmeadatagram.cpp
  ${CMAKE_SOURCE_DIR}/gnss/NmeaDatagramReader.cpp ${CMAKE_SOURCE_DIR}/gnss/NmeaLineFramer.cpp ${CMAKE_SOURCE_DIR}/foundation/GridStep.cpp)
