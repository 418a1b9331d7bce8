# bench/assets_bench: the cost of answering embedded-content requests (prints figures only).
add_executable(assets_bench ${CMAKE_CURRENT_LIST_DIR}/assets_bench.cpp)
target_compile_options(assets_bench PRIVATE -Wall -Wextra)
target_link_libraries(assets_bench PRIVATE zelvora_core zelvora_frontend)
