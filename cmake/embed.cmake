# The embedded front-end: every file of dist/ (the shell page's web build), brotli-compressed at
# build time and compiled into a GResource under /ru/zelvora/desktop/frontend, keyed by its path
# below dist/. The result is the object library `zelvora_frontend`; a program that links it
# registers the resource at start-up (load_embedded_assets() reads it from there).
#
# dist/ changes names with every web build (content hashes), so the file list is globbed with
# CONFIGURE_DEPENDS: adding or removing a file re-runs CMake, changing one recompresses it.

set(ZELVORA_DIST_DIR "${CMAKE_SOURCE_DIR}/dist")
if(NOT EXISTS "${ZELVORA_DIST_DIR}/index.html")
  message(FATAL_ERROR
    "The embedded front-end needs the shell page's build, and ${ZELVORA_DIST_DIR}/index.html "
    "is missing. Build it first: (cd web && npm run build)")
endif()

find_program(BROTLI_EXECUTABLE brotli REQUIRED)
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

file(GLOB_RECURSE ZELVORA_DIST_FILES CONFIGURE_DEPENDS LIST_DIRECTORIES false
  RELATIVE "${ZELVORA_DIST_DIR}" "${ZELVORA_DIST_DIR}/*")
list(SORT ZELVORA_DIST_FILES)

set(frontend_dir "${CMAKE_BINARY_DIR}/generated/frontend")
set(compressed_files "")
set(resource_entries "")
foreach(relative_path IN LISTS ZELVORA_DIST_FILES)
  set(compressed "${frontend_dir}/${relative_path}.br")
  get_filename_component(compressed_folder "${compressed}" DIRECTORY)
  add_custom_command(
    OUTPUT "${compressed}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${compressed_folder}"
    COMMAND "${BROTLI_EXECUTABLE}" --quality=11 --force --no-copy-stat --output=${compressed}
            "${ZELVORA_DIST_DIR}/${relative_path}"
    DEPENDS "${ZELVORA_DIST_DIR}/${relative_path}"
    COMMENT "Compressing dist/${relative_path}"
    VERBATIM)
  list(APPEND compressed_files "${compressed}")
  string(APPEND resource_entries "    <file alias=\"${relative_path}\">${relative_path}.br</file>\n")
endforeach()

# Written only when the list changes, so a re-run of CMake alone rebuilds nothing.
set(resource_xml "${frontend_dir}/frontend.gresource.xml")
file(CONFIGURE OUTPUT "${resource_xml}" @ONLY CONTENT [[<?xml version="1.0" encoding="UTF-8"?>
<gresources>
  <gresource prefix="/ru/zelvora/desktop/frontend">
@resource_entries@  </gresource>
</gresources>
]])

set(resource_source "${CMAKE_BINARY_DIR}/generated/frontend_resources.c")
add_custom_command(
  OUTPUT "${resource_source}"
  COMMAND "${GLIB_COMPILE_RESOURCES}" --sourcedir=${frontend_dir} --generate-source
          --c-name=zelvora_frontend --target=${resource_source} "${resource_xml}"
  DEPENDS "${resource_xml}" ${compressed_files}
  COMMENT "Embedding the compressed front-end"
  VERBATIM)

# An object library, so the resource's registering constructor is always linked in.
add_library(zelvora_frontend OBJECT "${resource_source}")
target_link_libraries(zelvora_frontend PRIVATE PkgConfig::GIO_DEPS)
