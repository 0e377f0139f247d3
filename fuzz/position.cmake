nvs_fuzz_target(fuzz_position ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_position.cpp
  ${CMAKE_SOURCE_DIR}/navigation/PositionPipeline.cpp
  ${CMAKE_SOURCE_DIR}/navigation/GridProjector.cpp
  ${CMAKE_SOURCE_DIR}/foundation/LastGoodNumber.cpp
  ${CMAKE_SOURCE_DIR}/gnss/NmeaLineFramer.cpp
  ${CMAKE_SOURCE_DIR}/gnss/NmeaSentence.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/NumberScanner.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/NumberFormat.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/Ellipsoid.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/HelmertShift.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/DatumShift.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/TransverseMercator.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/GeodesyCache.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/DatumText.cpp
  ${CMAKE_SOURCE_DIR}/foundation/geodesy/LambertConformalConic.cpp)
