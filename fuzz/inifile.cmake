nvs_fuzz_target(fuzz_inifile ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_inifile.cpp
  ${CMAKE_SOURCE_DIR}/platform/IniFile.cpp ${CMAKE_SOURCE_DIR}/platform/WholeFile.cpp ${CMAKE_SOURCE_DIR}/platform/WholeFileWriter.cpp ${CMAKE_SOURCE_DIR}/platform/TextDecode.cpp)
