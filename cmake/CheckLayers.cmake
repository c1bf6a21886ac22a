# The include check of cmake/Layers.cmake, run by the build before any library compiles:
#   cmake -DSOURCE_ROOT=<source folder> -DSTAMP=<file written when all is well> -P cmake/CheckLayers.cmake
# Every #include in a library's sources and headers that names a file of another library must name
# one that the library may use. Otherwise the build stops here, with each include that climbs.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/LayerRules.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

set(climbing 0)
set(report "")
foreach(layer IN LISTS FB_LAYERS)
  fb_layer_files(${layer} "*.cpp" sources)
  fb_layer_files(${layer} "*.h" headers)
  foreach(path IN LISTS sources headers)
    file(STRINGS "${SOURCE_ROOT}/${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" included "${line}")
      if(included MATCHES "^\\.")  # relative to the including file
        get_filename_component(dir "${path}" DIRECTORY)
        get_filename_component(included "${SOURCE_ROOT}/${dir}/${included}" ABSOLUTE)
        file(RELATIVE_PATH included "${SOURCE_ROOT}" "${included}")
      endif()
      fb_layer_of("${included}" target)
      if(target STREQUAL "" OR target STREQUAL layer OR target IN_LIST FB_LAYER_${layer}_REACH)
        continue()
      endif()
      # Only now, for the message: the line's number.
      file(READ "${SOURCE_ROOT}/${path}" text)
      string(FIND "${text}" "${line}" at)
      string(SUBSTRING "${text}" 0 ${at} before)
      string(REGEX MATCHALL "\n" breaks "${before}")
      list(LENGTH breaks number)
      math(EXPR number "${number} + 1")
      set(may "${FB_LAYER_${layer}_REACH}")
      if(may STREQUAL "")
        set(may "nothing but itself")
      endif()
      string(REPLACE ";" ", " may "${may}")
      set(declared "fb_layer(${layer} ${FB_LAYER_${layer}_DIR}")
      if(FB_LAYER_${layer}_USES)
        string(REPLACE ";" " " uses "${FB_LAYER_${layer}_USES}")
        string(APPEND declared " USES ${uses}")
      endif()
      string(APPEND report "  ${path}:${number}: #include \"${included}\": ${layer} may not use ${target}.\n"
        "    ${layer} may use ${may} (cmake/Layers.cmake: ${declared}))\n")
      math(EXPR climbing "${climbing} + 1")
    endforeach()
  endforeach()
endforeach()

if(climbing GREATER 0)
  file(REMOVE "${STAMP}")
  message(FATAL_ERROR "${climbing} include(s) climb against the layers of cmake/Layers.cmake:\n${report}"
    "Arrows point down only: move the code to the library that owns it, or let the lower library "
    "call up through an interface or a callback it declares.")
endif()
file(WRITE "${STAMP}" "includes checked against cmake/Layers.cmake\n")
