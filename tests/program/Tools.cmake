# The X11 helpers of the whole-program tests and of the window benchmarks in bench/. They go to tools/ of
# the build folder, out of the way of the benchmark programs that `make bench` runs one by one.
include_guard(GLOBAL)
find_package(X11 REQUIRED)

add_executable(x11_close_window ${CMAKE_CURRENT_LIST_DIR}/closeWindow.c)
add_executable(x11_window_maps ${CMAKE_CURRENT_LIST_DIR}/windowMaps.c)
foreach(tool x11_close_window x11_window_maps)
  target_link_libraries(${tool} PRIVATE X11::X11)
  set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endforeach()
