# One static library per layer of src/. A layer compiles against an include folder of its own
# that shows only its own folder and the folders it declares with SEES (links to the real ones),
# so an include of a higher layer fails to compile and every include line names its layer:
#   #include "shell/window.h"
#
#   zelvora_layer(<target> FOLDER <folder> [SEES <folder>...] [LINKS <target>...])
#
# FOLDER is below src/ ("shell", "features/tray"); its *.cpp files make the library. SEES lists
# every lower folder whose headers this layer's headers or sources include; LINKS lists the lower
# layer targets and packages it calls, linked PRIVATE (headers that need a package's include
# folders take it through LINKS_PUBLIC).
function(zelvora_layer target)
  cmake_parse_arguments(LAYER "" "FOLDER" "SEES;LINKS;LINKS_PUBLIC" ${ARGN})
  set(view ${CMAKE_BINARY_DIR}/include-views/${target})
  foreach(folder ${LAYER_FOLDER} ${LAYER_SEES})
    get_filename_component(parent ${view}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${LAYER_FOLDER}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${view})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_link_libraries(${target} PRIVATE ${LAYER_LINKS} PUBLIC ${LAYER_LINKS_PUBLIC})
endfunction()
