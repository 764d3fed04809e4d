# The product as it ships, in the Windows build: the version resources of
# both programs, the help file, the folder bin/ laid out as the installed
# folder (the programs without their debug information, and help.chm), and
# the NSIS installer cobaltine-setup-<version>.exe in the build folder.
if(NOT WIN32)
  return()
endif()

# The one version of the programs, their resources and the installer.
set(COBALT_VERSION 1.0.0)
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" version_parts "${COBALT_VERSION}")
if(NOT version_parts)
  message(FATAL_ERROR "COBALT_VERSION must read major.minor.patch, not ${COBALT_VERSION}")
endif()
set(version_major ${CMAKE_MATCH_1})
set(version_minor ${CMAKE_MATCH_2})
set(version_patch ${CMAKE_MATCH_3})
set(COBALT_SETUP "${CMAKE_BINARY_DIR}/cobaltine-setup-${COBALT_VERSION}.exe")
set(COBALT_BIN "${CMAKE_BINARY_DIR}/bin")

# Version resources: each program's .rc includes widgets/versioninfo.rc,
# which windres does not report as a dependency.
foreach(program_rc IN ITEMS "cobaltine|cleaner/app/win32/cobaltine.rc" "uninstaller|uninstaller/win32/uninstaller.rc")
  string(REPLACE "|" ";" program_rc "${program_rc}")
  list(GET program_rc 0 program)
  list(GET program_rc 1 rc)
  foreach(definition IN ITEMS "COBALT_VERSION=${COBALT_VERSION}" "COBALT_VERSION_MAJOR=${version_major}"
                              "COBALT_VERSION_MINOR=${version_minor}" "COBALT_VERSION_PATCH=${version_patch}")
    target_compile_definitions(${program} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${definition}>)
  endforeach()
  get_filename_component(rc_dir "${CMAKE_SOURCE_DIR}/${rc}" DIRECTORY)
  set_property(SOURCE "${CMAKE_SOURCE_DIR}/${rc}" DIRECTORY "${rc_dir}" APPEND
               PROPERTY OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/widgets/versioninfo.rc")
endforeach()

# bin/: what the installer installs, as it lies in the installed folder.
foreach(program cobaltine uninstaller)
  add_custom_command(
    OUTPUT ${COBALT_BIN}/${program}.exe
    COMMAND ${CMAKE_COMMAND} -E make_directory ${COBALT_BIN}
    COMMAND ${CMAKE_STRIP} --strip-debug -o ${COBALT_BIN}/${program}.exe $<TARGET_FILE:${program}>
    DEPENDS ${program}
    COMMENT "Staging ${program}.exe without debug information in bin/"
    VERBATIM)
endforeach()

# help.chm, compiled by chmcmd from help/ with the README's screenshots.
find_program(CHMCMD chmcmd REQUIRED)
file(GLOB help_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/help/*)
file(GLOB help_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.png)
add_custom_command(
  OUTPUT ${COBALT_BIN}/help.chm
  COMMAND ${CMAKE_COMMAND} -DCHMCMD=${CHMCMD} -DSOURCE=${CMAKE_SOURCE_DIR}/help -DPICTURES=${CMAKE_SOURCE_DIR}/docs
          -DSTAGE=${CMAKE_BINARY_DIR}/help -DOUTPUT=${COBALT_BIN}/help.chm -P ${CMAKE_SOURCE_DIR}/help/compile.cmake
  DEPENDS ${help_sources} ${help_pictures}
  COMMENT "Compiling help.chm"
  VERBATIM)
add_custom_target(cobalt_help ALL DEPENDS ${COBALT_BIN}/help.chm)

# The installer.
find_program(MAKENSIS makensis REQUIRED)
add_custom_command(
  OUTPUT ${COBALT_SETUP}
  COMMAND ${MAKENSIS} -V2 -DVERSION=${COBALT_VERSION} -DBIN=${COBALT_BIN} -DRESOURCES=${CMAKE_SOURCE_DIR}/resources
          -DOUTFILE=${COBALT_SETUP} ${CMAKE_SOURCE_DIR}/installer/cobaltine.nsi
  DEPENDS ${CMAKE_SOURCE_DIR}/installer/cobaltine.nsi ${COBALT_BIN}/cobaltine.exe ${COBALT_BIN}/uninstaller.exe
          ${COBALT_BIN}/help.chm ${CMAKE_SOURCE_DIR}/resources/cleaner/cobaltine.ico
          ${CMAKE_SOURCE_DIR}/resources/uninstaller/uninstaller.ico
  COMMENT "Building the installer cobaltine-setup-${COBALT_VERSION}.exe"
  VERBATIM)
add_custom_target(cobaltine_setup ALL DEPENDS ${COBALT_SETUP})

add_subdirectory(${CMAKE_SOURCE_DIR}/tests/ship ${CMAKE_BINARY_DIR}/tests/ship)
