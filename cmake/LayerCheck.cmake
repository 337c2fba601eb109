# orv_check_layers(ROOT dir LAYERS folder=library... [APART folder=folder...])
#   Fails with one message per wrong include when a .h, .c or .cpp file under a layer's folder
#   has an #include "..." line that names a file of a layer listed after its own (LAYERS is
#   bottom up: a lower library may not reach a higher one's headers), or, for an APART pair
#   "a=b", when a file under folder a includes a file under folder b (kept apart whatever
#   their order). A file belongs to the deepest layer folder that holds it; an include belongs
#   to the deepest layer folder its path starts with, and names no layer otherwise (system,
#   third-party and generated files). Folders are relative to ROOT.
#
# The build runs it at configure time over the libraries in dependency order; the same file run
# as a script checks any tree:
#   cmake -DROOT=<dir> "-DLAYERS=a=lib_a;b=lib_b" ["-DAPART=a=b"] -P LayerCheck.cmake
function(orv_check_layers)
  cmake_parse_arguments(ARG "" "ROOT" "LAYERS;APART" ${ARGN})
  set(_folders "")
  set(_libs "")
  foreach(_pair ${ARG_LAYERS})
    if(NOT _pair MATCHES "^([^=]+)=([^=]+)$")
      message(FATAL_ERROR "layer check: \"${_pair}\" is not folder=library")
    endif()
    list(APPEND _folders "${CMAKE_MATCH_1}")
    list(APPEND _libs "${CMAKE_MATCH_2}")
  endforeach()
  set(_errors "")
  list(LENGTH _folders _count)
  math(EXPR _last "${_count} - 1")
  foreach(_i RANGE ${_last})
    list(GET _folders ${_i} _folder)
    list(GET _libs ${_i} _lib)
    file(GLOB_RECURSE _files LIST_DIRECTORIES false ${ARG_ROOT}/${_folder}/*.h
         ${ARG_ROOT}/${_folder}/*.c ${ARG_ROOT}/${_folder}/*.cpp)
    list(SORT _files)
    foreach(_file ${_files})
      file(RELATIVE_PATH _rel ${ARG_ROOT} ${_file})
      _orv_layer_of("${_rel}" "${_folders}" _own)
      if(NOT _own EQUAL _i)
        continue()  # a file of a deeper layer folder
      endif()
      file(STRINGS ${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
      foreach(_line ${_lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _inc "${_line}")
        _orv_layer_of("${_inc}" "${_folders}" _j)
        if(_j GREATER _i)
          list(GET _libs ${_j} _higher)
          list(GET _folders ${_j} _higher_folder)
          string(CONCAT _error "layer check: ${_rel} includes \"${_inc}\": ${_lib} (${_folder}) "
            "sits below ${_higher} (${_higher_folder}) and may not include it")
          list(APPEND _errors "${_error}")
        endif()
        foreach(_apart ${ARG_APART})
          string(REPLACE "=" ";" _ab "${_apart}")
          list(GET _ab 0 _a)
          list(GET _ab 1 _b)
          string(FIND "${_rel}" "${_a}/" _from)
          string(FIND "${_inc}" "${_b}/" _into)
          if(_from EQUAL 0 AND _into EQUAL 0)
            set(_into_lib "(no library)")
            if(_j GREATER -1)
              list(GET _libs ${_j} _into_lib)
            endif()
            string(CONCAT _error "layer check: ${_rel} includes \"${_inc}\": ${_a} (in ${_lib}) "
              "reaches ${_b} (in ${_into_lib}) only through interfaces it owns or that lie "
              "below both, never through ${_b}'s headers")
            list(APPEND _errors "${_error}")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
  if(_errors)
    string(REPLACE ";" "\n" _text "${_errors}")
    message(FATAL_ERROR "${_text}")
  endif()
endfunction()

# _orv_layer_of(path folders out): the index of the deepest folder of `folders` that holds
# `path` (relative to the root), -1 when none does.
function(_orv_layer_of path folders out)
  set(_best -1)
  set(_best_len 0)
  set(_k 0)
  foreach(_f ${folders})
    string(FIND "${path}" "${_f}/" _at)
    string(LENGTH "${_f}" _len)
    if(_at EQUAL 0 AND _len GREATER _best_len)
      set(_best ${_k})
      set(_best_len ${_len})
    endif()
    math(EXPR _k "${_k} + 1")
  endforeach()
  set(${out} ${_best} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT ROOT OR NOT LAYERS)
    message(FATAL_ERROR "usage: cmake -DROOT=<dir> -DLAYERS=<folder=library;...> "
      "[-DAPART=<folder=folder;...>] -P LayerCheck.cmake")
  endif()
  orv_check_layers(ROOT ${ROOT} LAYERS ${LAYERS} APART ${APART})
endif()
