# The LibreOffice SDK (Debian's libreoffice-dev): the C++ UNO headers, cppumaker and the URE
# libraries. Sets LIBREOFFICE_SDK_FOUND and, when found, the imported target
# LibreOffice::URE and the function libreoffice_uno_headers(OUT_DIR) that makes the C++ headers
# of the office's UNO types at build time.
set(LIBREOFFICE_PROGRAM_DIR /usr/lib/libreoffice/program CACHE PATH "The office's program folder (URE libraries, types.rdb)")
set(LIBREOFFICE_SDK_DIR /usr/lib/libreoffice/sdk CACHE PATH "The LibreOffice SDK")

find_program(LIBREOFFICE_CPPUMAKER cppumaker PATHS ${LIBREOFFICE_SDK_DIR}/bin NO_DEFAULT_PATH)
find_path(LIBREOFFICE_SDK_INCLUDE cppuhelper/bootstrap.hxx PATHS ${LIBREOFFICE_SDK_DIR}/include NO_DEFAULT_PATH)
set(LIBREOFFICE_TYPES ${LIBREOFFICE_PROGRAM_DIR}/types.rdb ${LIBREOFFICE_PROGRAM_DIR}/types/offapi.rdb)
set(LIBREOFFICE_SDK_FOUND OFF)
if(LIBREOFFICE_CPPUMAKER AND LIBREOFFICE_SDK_INCLUDE AND EXISTS ${LIBREOFFICE_PROGRAM_DIR}/types.rdb
   AND EXISTS ${LIBREOFFICE_PROGRAM_DIR}/types/offapi.rdb)
  set(_ure_libs)
  foreach(_lib uno_cppuhelpergcc3 uno_cppu uno_salhelpergcc3 uno_sal)
    find_library(LIBREOFFICE_${_lib} ${_lib} PATHS ${LIBREOFFICE_SDK_DIR}/lib ${LIBREOFFICE_PROGRAM_DIR} NO_DEFAULT_PATH)
    if(NOT LIBREOFFICE_${_lib})
      set(_ure_libs NOTFOUND)
      break()
    endif()
    list(APPEND _ure_libs ${LIBREOFFICE_${_lib}})
  endforeach()
  if(_ure_libs)
    set(LIBREOFFICE_SDK_FOUND ON)
  endif()
endif()

if(LIBREOFFICE_SDK_FOUND AND NOT TARGET LibreOffice::URE)
  add_library(LibreOffice::URE INTERFACE IMPORTED)
  # At run time the URE's libraries (and its bridge and connector) come from the office's program
  # folder: what links them carries it as its run path (libreoffice_runtime_path below).
  target_link_libraries(LibreOffice::URE INTERFACE ${_ure_libs})
  target_include_directories(LibreOffice::URE SYSTEM INTERFACE ${LIBREOFFICE_SDK_INCLUDE})
  target_compile_definitions(LibreOffice::URE INTERFACE LINUX UNX CPPU_ENV=gcc3
                             MIRABEND_LIBREOFFICE_PROGRAM_DIR="${LIBREOFFICE_PROGRAM_DIR}")
endif()

# Gives `target`, which links LibreOffice::URE, the office's program folder as its run path, built
# and installed: that folder and no other (a run path given to the linker by hand would be
# joined to CMake's own, an empty entry between, which the loader reads as the current folder).
function(libreoffice_runtime_path target)
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON
                                             INSTALL_RPATH "${LIBREOFFICE_PROGRAM_DIR}")
endfunction()

# The C++ headers of every UNO type of the office, made once per build tree (half a second).
function(libreoffice_uno_headers out_dir stamp_var)
  set(_stamp ${out_dir}/.stamp)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${out_dir}
    COMMAND ${LIBREOFFICE_CPPUMAKER} -Gc -O ${out_dir} ${LIBREOFFICE_TYPES}
    COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
    DEPENDS ${LIBREOFFICE_TYPES}
    COMMENT "Making the C++ headers of the UNO types (cppumaker)"
    VERBATIM)
  set(${stamp_var} ${_stamp} PARENT_SCOPE)
endfunction()
