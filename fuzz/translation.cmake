nvs_fuzz_target(fuzz_translation ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_translation.cpp
                ${CMAKE_SOURCE_DIR}/foundation/LanguageFile.cpp
                ${CMAKE_SOURCE_DIR}/platform/TextDecode.cpp)
