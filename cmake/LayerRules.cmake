# What cmake/Layers.cmake is made of, read both when the build is configured and by the include
# check (cmake/CheckLayers.cmake).

# fb_layer(NAME FOLDER [USES LIBRARY...]): declares a library. FB_LAYERS lists them in order;
# FB_LAYER_<NAME>_DIR is its folder, _USES the libraries it links, _REACH all it may include from.
function(fb_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "USES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "cmake/Layers.cmake: fb_layer(${name} ${folder} ...): unexpected '${arg_UNPARSED_ARGUMENTS}'")
  endif()
  if(name IN_LIST FB_LAYERS)
    message(FATAL_ERROR "cmake/Layers.cmake: ${name} is declared twice")
  endif()
  set(reach)
  foreach(used IN LISTS arg_USES)
    if(NOT used IN_LIST FB_LAYERS)
      message(FATAL_ERROR "cmake/Layers.cmake: ${name} uses ${used}, which is not declared above it. "
        "A library may use only libraries declared before it, so that every arrow points down "
        "and none closes a circle.")
    endif()
    list(APPEND reach ${used} ${FB_LAYER_${used}_REACH})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set(FB_LAYERS ${FB_LAYERS} ${name} PARENT_SCOPE)
  set(FB_LAYER_${name}_DIR ${folder} PARENT_SCOPE)
  set(FB_LAYER_${name}_USES ${arg_USES} PARENT_SCOPE)
  set(FB_LAYER_${name}_REACH ${reach} PARENT_SCOPE)
endfunction()

# fb_layer_of(PATH OUT): the library a path relative to the source folder belongs to (the one of
# the deepest folder holding it), or an empty string.
function(fb_layer_of path out)
  set(best "")
  set(best_length 0)
  foreach(layer IN LISTS FB_LAYERS)
    set(dir "${FB_LAYER_${layer}_DIR}/")
    string(LENGTH "${dir}" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL dir AND length GREATER best_length)
      set(best ${layer})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# fb_layer_files(LAYER PATTERN OUT): the files under the layer's folder matching PATTERN (e.g. *.cpp),
# as paths relative to SOURCE_ROOT, less those of a library declared inside that folder.
function(fb_layer_files layer pattern out)
  set(rescan)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(rescan CONFIGURE_DEPENDS)  # a file added or removed configures the build again
  endif()
  file(GLOB_RECURSE found ${rescan} RELATIVE "${SOURCE_ROOT}"
    "${SOURCE_ROOT}/${FB_LAYER_${layer}_DIR}/${pattern}")
  set(mine)
  foreach(path IN LISTS found)
    fb_layer_of("${path}" owner)
    if(owner STREQUAL layer)
      list(APPEND mine "${path}")
    endif()
  endforeach()
  set(${out} ${mine} PARENT_SCOPE)
endfunction()
