# What kivapp exports to external objects: the binding table's names (less
# those marked "!", which externals reach only through the forwarding
# library), the further exports and the data the interface headers declare.
# They are written into a linker version script that makes every other
# symbol local, so that no C++ name and no internal function leaves the
# program. The sanitizer builds keep the plain exports: their runtimes need
# the program's own symbols visible.
set(KIV_API_EXPORT_LISTS ${PROJECT_SOURCE_DIR}/api/binding_table.txt ${PROJECT_SOURCE_DIR}/api/export_further.txt
  ${PROJECT_SOURCE_DIR}/api/export_data.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KIV_API_EXPORT_LISTS})
set(kiv_api_names "")
foreach(list IN LISTS KIV_API_EXPORT_LISTS)
  file(STRINGS ${list} lines)
  foreach(line IN LISTS lines)
    if(line STREQUAL "" OR line MATCHES "^(group |!|#)")
      continue()
    endif()
    string(APPEND kiv_api_names "    ${line};\n")
  endforeach()
endforeach()
set(KIV_API_VERSION_SCRIPT ${CMAKE_BINARY_DIR}/api/kivapp_exports.map)
file(CONFIGURE OUTPUT ${KIV_API_VERSION_SCRIPT} CONTENT "{\n  global:\n${kiv_api_names}  local:\n    *;\n};\n")

# Exports of `target` narrowed to the list, as kivapp's.
function(kiv_api_exports target)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  if(NOT KIV_SANITIZE)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KIV_API_VERSION_SCRIPT})
    target_link_options(${target} PRIVATE "LINKER:--version-script=${KIV_API_VERSION_SCRIPT}")
    target_compile_definitions(${target} PRIVATE KIV_EXPORTS_NARROWED=1)
  endif()
endfunction()
