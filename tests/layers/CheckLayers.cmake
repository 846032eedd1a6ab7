# Checks the layer order of the sources: a file may include only its own folder and the
# folders below it, and only the top layers use the application object. Run as
#   cmake -DSRC_DIR=<src folder> [-DCORE_LIBS=<tv_core's link libraries>] -P CheckLayers.cmake
# Every violation is listed; the script fails when there is one.
cmake_minimum_required(VERSION 3.25)

# The rule table: each folder under src/ and the folders it may include (itself first).
# Files directly in src/ (main.cpp) count as the top layer.
set(LAYER_app    app ui cli tools update model api db core)
set(LAYER_ui     ui tools update model api db core)
set(LAYER_cli    cli tools update model api db core)
set(LAYER_tools  tools model api db core)
set(LAYER_update update model api db core)
set(LAYER_model  model api db core)
set(LAYER_api    api db core)
set(LAYER_db     db core)
set(LAYER_core   core)
# Folders whose code reads settings, connection and current character through core and db
# accessors instead of the application object (which lives in model/Application.*).
set(NO_APP_OBJECT core db api model)
# Libraries the core target must never link.
set(CORE_FORBIDDEN_LIBS Qt6::Widgets Qt6::Gui Qt6::Charts)

if(NOT SRC_DIR)
  message(FATAL_ERROR "SRC_DIR is not set")
endif()

set(violations)
file(GLOB_RECURSE files RELATIVE ${SRC_DIR} ${SRC_DIR}/*.h ${SRC_DIR}/*.cpp ${SRC_DIR}/*.in)
foreach(rel IN LISTS files)
  string(FIND "${rel}" "/" slash)
  if(slash EQUAL -1)
    set(folder app)
  else()
    string(SUBSTRING "${rel}" 0 ${slash} folder)
  endif()
  if(NOT DEFINED LAYER_${folder})
    list(APPEND violations "${rel}: folder '${folder}' is not in the layer table of tests/layers/CheckLayers.cmake")
    continue()
  endif()
  file(STRINGS ${SRC_DIR}/${rel} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z_]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z_]+)/.*$" "\\1" target "${line}")
    if(NOT target IN_LIST LAYER_${folder})
      string(STRIP "${line}" line)
      list(JOIN LAYER_${folder} ", " allowed)
      list(APPEND violations "${rel}: ${line} (${folder} may include only ${allowed})")
    endif()
  endforeach()
  if(folder IN_LIST NO_APP_OBJECT AND NOT rel MATCHES "^model/Application\\.(h|cpp)$")
    file(STRINGS ${SRC_DIR}/${rel} uses REGEX "gobjApp")
    if(uses)
      list(APPEND violations "${rel}: uses gobjApp (take settings, connection and log from src/core and src/db)")
    endif()
  endif()
endforeach()

foreach(lib IN LISTS CORE_LIBS)
  if(lib IN_LIST CORE_FORBIDDEN_LIBS)
    list(APPEND violations "tv_core links ${lib}")
  endif()
endforeach()

if(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "${count} layer violation(s):\n  ${text}")
endif()
message(STATUS "Layer order holds under ${SRC_DIR}")
