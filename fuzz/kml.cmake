# The KML reader uses Qt's XML stream reader, so this target links Qt Core (and libzip with zlib for KMZ).
find_package(Qt6 REQUIRED COMPONENTS Core)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FUZZ_LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
nvs_fuzz_target(fuzz_kml ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_kml.cpp
  ${CMAKE_SOURCE_DIR}/navigation/KmlReader.cpp
  ${CMAKE_SOURCE_DIR}/platform/ZipArchive.cpp
  ${CMAKE_SOURCE_DIR}/platform/ParallelFor.cpp
  ${CMAKE_SOURCE_DIR}/platform/TextDecode.cpp
  ${CMAKE_SOURCE_DIR}/platform/MappedFile.cpp)
target_link_libraries(fuzz_kml PRIVATE Qt6::Core PkgConfig::FUZZ_LIBZIP ZLIB::ZLIB Threads::Threads)
