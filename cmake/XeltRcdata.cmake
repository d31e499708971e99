# Raw-data resources for a module: xelt_add_rcdata(<target> <name-or-id> <file> ...) gives the
# target the exported table xelt_rcdata_directory that torvid::pal::CResourceDataLoader reads.
# A name of digits only is a numeric id (1..65535, read in decimal); other names are letters, digits, "_", "-"
# and ".". The table is written at build time, so a changed file rebuilds it.
#
#   xelt_add_rcdata(reader GREETING greeting.txt 101 table.bin)
#
# Run as a script (cmake -P) the file writes the table's source itself.

if(CMAKE_SCRIPT_MODE_FILE)
  # -DXELT_RCDATA_OUT=<file.cpp> -DXELT_RCDATA_ENTRIES=<name>|<file>|<name>|<file>...
  string(REPLACE "|" ";" entries "${XELT_RCDATA_ENTRIES}")
  list(LENGTH entries count)
  set(body "")
  set(table "")
  set(index 0)
  while(index LESS count)
    list(GET entries ${index} name)
    math(EXPR next "${index} + 1")
    list(GET entries ${next} file)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REPEAT "0x..," 16 row)  # CMake's expressions know no {16}
    string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
    if(size EQUAL 0)
      set(bytes "0")  # every entry has data, so the table's end stays unambiguous
    endif()
    math(EXPR n "${index} / 2")
    string(APPEND body "alignas(16) const unsigned char kData${n}[] = {\n    ${bytes}};\n")
    if(name MATCHES "^[0-9]+$")
      # Written back in decimal: a leading 0 would make the C++ literal octal.
      math(EXPR id "${name}")
      string(APPEND table "    {nullptr, ${id}u, kData${n}, ${size}u},\n")
    else()
      string(APPEND table "    {u\"${name}\", 0u, kData${n}, ${size}u},\n")
    endif()
    math(EXPR index "${index} + 2")
  endwhile()
  set(source "// Written by the build (xelt_add_rcdata): this module's raw-data resources.\n")
  string(APPEND source "#include \"xelt/resource.h\"\n\nnamespace {\n${body}}  // namespace\n\n")
  string(APPEND source "extern \"C\" __attribute__((visibility(\"default\"))) const xelt_rcdata_entry\n")
  string(APPEND source "    xelt_rcdata_directory[] = {\n${table}    {nullptr, 0u, nullptr, 0u}};\n")
  file(WRITE "${XELT_RCDATA_OUT}.tmp" "${source}")
  file(RENAME "${XELT_RCDATA_OUT}.tmp" "${XELT_RCDATA_OUT}")
  return()
endif()

set(XELT_RCDATA_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")
set(XELT_RCDATA_INCLUDE "${CMAKE_CURRENT_LIST_DIR}/../include")

function(xelt_add_rcdata target)
  set(args ${ARGN})
  list(LENGTH args count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "xelt_add_rcdata(${target}): give pairs of a name or id and a file")
  endif()
  set(entries "")
  set(files "")
  set(index 0)
  while(index LESS count)
    list(GET args ${index} name)
    math(EXPR next "${index} + 1")
    list(GET args ${next} file)
    if(name MATCHES "^[0-9]+$")
      if(name EQUAL 0 OR name GREATER 65535)
        message(FATAL_ERROR "xelt_add_rcdata(${target}): id ${name} is not in 1..65535")
      endif()
    elseif(NOT name MATCHES "^[A-Za-z0-9_.-]+$")
      message(FATAL_ERROR "xelt_add_rcdata(${target}): resource name \"${name}\"")
    endif()
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND files "${file}")
    if(entries STREQUAL "")
      set(entries "${name}|${file}")
    else()
      set(entries "${entries}|${name}|${file}")
    endif()
    math(EXPR index "${index} + 2")
  endwhile()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_rcdata.cpp")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} "-DXELT_RCDATA_OUT=${out}" "-DXELT_RCDATA_ENTRIES=${entries}"
            -P "${XELT_RCDATA_SCRIPT}"
    DEPENDS ${files} "${XELT_RCDATA_SCRIPT}"
    COMMENT "Raw-data resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  # Every module exports a table of this one name; AddressSanitizer would
  # take the tables of two modules for one global defined twice.
  set_source_files_properties("${out}" PROPERTIES COMPILE_OPTIONS "-fno-sanitize=address")
  target_include_directories(${target} PRIVATE "${XELT_RCDATA_INCLUDE}")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    # An executable exports nothing unless told to; the reader finds the table by name.
    target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=xelt_rcdata_directory")
  endif()
endfunction()
