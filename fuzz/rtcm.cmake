nvs_fuzz_target(fuzz_rtcm ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_rtcm.cpp
  ${CMAKE_SOURCE_DIR}/gnss/RtcmFrameScanner.cpp
  ${CMAKE_SOURCE_DIR}/gnss/RtcmMessages.cpp
  ${CMAKE_SOURCE_DIR}/gnss/EcefToGeodetic.cpp
  ${CMAKE_SOURCE_DIR}/gnss/NtripProtocol.cpp
  ${CMAKE_SOURCE_DIR}/gnss/FixedText.cpp
  ${CMAKE_SOURCE_DIR}/foundation/DecimalText.cpp)
