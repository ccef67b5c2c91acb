# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's build flags, as dpkg-buildflags gives them with every hardening
# feature on (format checks, _FORTIFY_SOURCE, the strong stack protector, PIE,
# relro and immediate binding). They go on every target, so the packaged
# programs are built as the ones the tests run.
#
# Two of its flags are left to the build type: -g (the packages are stripped,
# and debug info triples the build folder) and -O2 (a Release build keeps its
# -O3; no -ffast-math either way, so a recorded run replays the same).
find_program(QUORREL_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT QUORREL_DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found (package dpkg-dev): building without Debian's hardening flags")
  return()
endif()

function(quorrel_dpkg_flags name out)
  # Run in the source tree: -ffile-prefix-map then maps its path to ".", so no
  # path of the building machine lands in the programs.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" ${QUORREL_DPKG_BUILDFLAGS} --get ${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${name} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

quorrel_dpkg_flags(CPPFLAGS cppflags)
quorrel_dpkg_flags(CXXFLAGS cxxflags)
quorrel_dpkg_flags(LDFLAGS ldflags)
add_compile_options(${cppflags} ${cxxflags})
add_link_options(${ldflags})
message(STATUS "Debian's build flags: ${cppflags} ${cxxflags}; linking: ${ldflags}")
