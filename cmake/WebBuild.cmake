# The browser build (emcmake). Debian's emscripten finds no host package (its search is rooted in its own
# sysroot), and the two header-only libraries the game needs are plain headers: they come in from the host's
# /usr/include through a folder of links in the build tree, since /usr/include itself would put the host's
# C library in front of the browser's.
set(PELLANDRY_WEB ON)
set(PELLANDRY_SANITIZE OFF)
set(PELLANDRY_BENCH OFF)

set(PELLANDRY_HOST_INCLUDE /usr/include CACHE PATH "Where the host's nlohmann/json.hpp and CLI/CLI.hpp are")
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(dir nlohmann CLI)
  if(NOT EXISTS ${PELLANDRY_HOST_INCLUDE}/${dir})
    message(FATAL_ERROR "${PELLANDRY_HOST_INCLUDE}/${dir} is missing: run scripts/install-deps")
  endif()
  file(CREATE_LINK ${PELLANDRY_HOST_INCLUDE}/${dir} ${host_headers}/${dir} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${host_headers})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${host_headers})

# emscripten's own cache is read-only: the build keeps one of its own that borrows the prebuilt system
# libraries (nothing is built into it, and nothing downloaded). Its optimiser, run by node when a program is
# linked, needs Debian's acorn, which a newer node first on PATH does not look for. Both reach every compile
# and link through the launchers, so a plain `emcmake cmake` tree builds as the script's does.
set(PELLANDRY_EM_SYSTEM_CACHE /usr/share/emscripten/cache CACHE PATH "Debian's emscripten cache, read only")
set(PELLANDRY_NODE_MODULES /usr/share/nodejs CACHE PATH "Where Debian's acorn is, for emscripten's optimiser")
set(em_cache ${CMAKE_BINARY_DIR}/em-cache)
file(MAKE_DIRECTORY ${em_cache})
file(CREATE_LINK ${PELLANDRY_EM_SYSTEM_CACHE}/sysroot ${em_cache}/sysroot SYMBOLIC)
file(COPY ${PELLANDRY_EM_SYSTEM_CACHE}/sysroot_install.stamp DESTINATION ${em_cache})
set(em_env ${CMAKE_COMMAND} -E env EM_CACHE=${em_cache} NODE_PATH=${PELLANDRY_NODE_MODULES})
set(CMAKE_CXX_COMPILER_LAUNCHER ${em_env})
set(CMAKE_CXX_LINKER_LAUNCHER ${em_env})

# Programs run at build time (the hand table's generator) run under node; emcmake's own choice adds an
# option that a newer node refuses.
find_program(PELLANDRY_NODE NAMES node nodejs NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PELLANDRY_NODE})

include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/web-shims)
# With both namespaces declared, its compiler takes the experimental one and says so at each coroutine.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The game throws and catches (bad input, a parser's errors): the browser's runtime catches only when asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

# A program run under node (the command-line tool, the hand table's generator): the real file system and
# the exit status; compiled before it starts, since the fetch of a newer node cannot read a file path.
function(pellandry_node_program target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                                        -sWASM_ASYNC_COMPILATION=0)
endfunction()
