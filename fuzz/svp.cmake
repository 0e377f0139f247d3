nvs_fuzz_target(fuzz_svp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_svp.cpp
  ${CMAKE_SOURCE_DIR}/tools/SoundVelocityFiles.cpp
  ${CMAKE_SOURCE_DIR}/tools/SoundVelocityProfile.cpp
  ${CMAKE_SOURCE_DIR}/foundation/DecimalText.cpp
  ${CMAKE_SOURCE_DIR}/foundation/LanguageFile.cpp
  ${CMAKE_SOURCE_DIR}/platform/TextDecode.cpp
  ${CMAKE_SOURCE_DIR}/platform/WholeFile.cpp ${CMAKE_SOURCE_DIR}/platform/WholeFileWriter.cpp
  ${CMAKE_SOURCE_DIR}/platform/ScanPattern.cpp
  ${CMAKE_SOURCE_DIR}/platform/MappedFile.cpp)
