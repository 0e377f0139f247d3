nvs_fuzz_target(fuzz_geodesy ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_geodesy.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/NumberScanner.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/NumberFormat.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/Ellipsoid.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/HelmertShift.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/DatumShift.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/TransverseMercator.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/GeodesyCache.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/DatumText.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/GridText.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/LambertConformalConic.cpp)
