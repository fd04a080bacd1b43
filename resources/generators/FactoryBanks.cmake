# The five factory patch banks are made at build time by a small console program built from the
# program's own record code, so their records always match what the program reads and resets.
set(DUVRA_FACTORY_BANK_DIR ${CMAKE_BINARY_DIR}/generated/factoryBanks)
set(DUVRA_FACTORY_BANK_TOOL_DIR ${CMAKE_BINARY_DIR}/generated/tools)

add_executable(duvra_make_factory_banks
  ${CMAKE_SOURCE_DIR}/resources/generators/MakeFactoryBanks.cpp
  ${CMAKE_SOURCE_DIR}/link/PatchRecord.cpp
  ${CMAKE_SOURCE_DIR}/link/ParameterChange.cpp
  ${CMAKE_SOURCE_DIR}/link/ResponseCurves.cpp)
target_include_directories(duvra_make_factory_banks PRIVATE ${CMAKE_SOURCE_DIR}/link)
target_link_libraries(duvra_make_factory_banks PRIVATE juce::juce_core juce::juce_recommended_config_flags)
target_compile_definitions(duvra_make_factory_banks PRIVATE JUCE_USE_CURL=0 JUCE_STANDALONE_APPLICATION=1)
set_target_properties(duvra_make_factory_banks PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${DUVRA_FACTORY_BANK_TOOL_DIR})

set(DUVRA_FACTORY_BANKS "")
foreach(bank RANGE 1 5)
  list(APPEND DUVRA_FACTORY_BANKS ${DUVRA_FACTORY_BANK_DIR}/FactoryBank${bank}.bpatch)
endforeach()

# juce_add_binary_data wants its files to exist when CMake runs. Until the first build writes them, empty
# stand-ins take their place; the tool is then removed, so its rebuild is newer than every stand-in and
# the banks are surely made before they are embedded.
foreach(bankFile ${DUVRA_FACTORY_BANKS})
  if(NOT EXISTS ${bankFile})
    file(WRITE ${bankFile} "")
    file(REMOVE ${DUVRA_FACTORY_BANK_TOOL_DIR}/duvra_make_factory_banks)
  endif()
endforeach()

add_custom_command(OUTPUT ${DUVRA_FACTORY_BANKS}
  COMMAND duvra_make_factory_banks ${DUVRA_FACTORY_BANK_DIR}
  DEPENDS duvra_make_factory_banks
  COMMENT "Making the factory patch banks"
  VERBATIM)

list(APPEND DUVRA_GENERATED_RESOURCES ${DUVRA_FACTORY_BANKS})

# juce_add_binary_data re-encodes only when its list of files changes, not their content: once the
# binary data target exists (at the end of this directory), make its encoding wait for the banks too.
cmake_language(DEFER CALL add_custom_command
  OUTPUT ${CMAKE_BINARY_DIR}/juce_binarydata_duvra_resources/JuceLibraryCode/BinaryData1.cpp
  APPEND DEPENDS ${DUVRA_FACTORY_BANKS})
