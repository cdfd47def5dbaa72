# Writes OUT, a header naming the build: the source's version-control
# description (or "unknown" outside a checkout) and the build type. The file
# is rewritten only when its text changes, so an unchanged build recompiles
# nothing.
execute_process(
  COMMAND git -C "${SOURCE_DIR}" describe --always --dirty --abbrev=10
  OUTPUT_VARIABLE describe OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE result ERROR_QUIET)
if(NOT result EQUAL 0 OR describe STREQUAL "")
  set(describe "unknown")
endif()
if(BUILD_TYPE STREQUAL "")
  set(BUILD_TYPE "no build type")
endif()
set(text "// Generated at build time; do not edit.\n#pragma once\n#define MOBRIN_BUILD_DESCRIPTION \"${describe} (${BUILD_TYPE})\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
