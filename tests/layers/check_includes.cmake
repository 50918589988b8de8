# The include graph of the converter: each folder includes only itself and
# the folders below it. Run as
#   cmake -DROOT=<source tree> -P check_includes.cmake
# It fails, naming every forbidden include, when a file includes a folder it
# may not (an arrow upwards, or across to a sibling such as blocks/ ->
# entities/). Includes of the standard library (<...>) are not looked at.
cmake_minimum_required(VERSION 3.25)

set(ALLOWED_platform/files "platform/files")
set(ALLOWED_platform/memfs "platform/memfs;platform/files")
set(ALLOWED_geom "geom")
set(ALLOWED_zrg "zrg")
set(ALLOWED_core "core;zrg;geom;platform/files")
set(ALLOWED_entities "entities;core;zrg;geom;platform/files")
set(ALLOWED_blocks "blocks;core;zrg;geom;platform/files")
set(ALLOWED_convert "convert;entities;blocks;core;zrg;geom;platform/files")
set(ALLOWED_tools/zrg "tools/zrg;zrg")
set(ALLOWED_tools/dxf2zrg "tools/dxf2zrg;convert;entities;blocks;core;zrg;geom;platform/files")
set(FOLDERS platform/files platform/memfs geom zrg core entities blocks convert tools/zrg
    tools/dxf2zrg)

# The folder that an include path or a file path (relative to ROOT) is in.
function(folder_of path out)
  foreach(two platform/files platform/memfs tools/zrg tools/dxf2zrg)
    string(FIND "${path}" "${two}/" at)
    if(at EQUAL 0)
      set(${out} "${two}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  string(REGEX REPLACE "/.*" "" first "${path}")
  set(${out} "${first}" PARENT_SCOPE)
endfunction()

if(NOT ROOT)
  message(FATAL_ERROR "check_includes.cmake: ROOT is not set")
endif()

set(forbidden 0)
set(checked 0)
foreach(folder IN LISTS FOLDERS)
  file(GLOB files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
      folder_of("${included}" target)
      if(NOT target IN_LIST ALLOWED_${folder})
        message(STATUS "forbidden: ${file} includes \"${included}\": ${folder}/ may not include ${target}/")
        math(EXPR forbidden "${forbidden} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "check_includes.cmake: no source files below ${ROOT}")
endif()
if(forbidden GREATER 0)
  message(FATAL_ERROR "${forbidden} forbidden includes")
endif()
