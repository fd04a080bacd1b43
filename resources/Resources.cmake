# Artwork and data built into the program, reachable through BinaryData.h.
# Files made at build time (such as the factory banks) are appended to DUVRA_GENERATED_RESOURCES
# by the generators included below, before the binary data target is made.
file(GLOB DUVRA_ARTWORK CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/resources/artwork/*.svg
  ${CMAKE_SOURCE_DIR}/resources/artwork/*.png)

set(DUVRA_GENERATED_RESOURCES "")
file(GLOB DUVRA_RESOURCE_GENERATORS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/generators/*.cmake)
foreach(generator ${DUVRA_RESOURCE_GENERATORS})
  include(${generator})
endforeach()

juce_add_binary_data(duvra_resources
  HEADER_NAME BinaryData.h
  NAMESPACE BinaryData
  SOURCES ${DUVRA_ARTWORK} ${DUVRA_GENERATED_RESOURCES})
set_target_properties(duvra_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
# The binary data is remade only when CMake runs (it depends on a list of the files, not on the files):
# a changed drawing has to run it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DUVRA_ARTWORK})
