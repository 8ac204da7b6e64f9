# Shared compile settings and the two helpers every folder uses.

add_library(korvanel_options INTERFACE)
target_compile_options(korvanel_options INTERFACE -Wall -Wextra)
target_compile_definitions(korvanel_options INTERFACE
    QT_NO_KEYWORDS QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
target_include_directories(korvanel_options INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
if(KORVANEL_WERROR)
    target_compile_options(korvanel_options INTERFACE -Werror)
endif()
if(KORVANEL_SANITIZE)
    target_compile_options(korvanel_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(korvanel_options INTERFACE -fsanitize=address,undefined)
endif()

# korvanel_add_library(<folder> DEPENDS <targets...>)
# One static library per source folder: every .cpp beside the CMakeLists is part of it.
function(korvanel_add_library folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(korvanel_${folder} STATIC ${sources})
    target_link_libraries(korvanel_${folder} PUBLIC korvanel_options ${ARG_DEPENDS})
endfunction()

# korvanel_add_tests(<label> LIBS <targets...> [WRAPPER <script>] [PLATFORM <qpa>])
# Registers every tst_*.cpp of the calling folder as one Qt Test executable and
# one CTest test labelled by folder. Widgets run on the offscreen platform
# unless PLATFORM says otherwise; WRAPPER runs the test inside a helper
# script (for example a private D-Bus session with a keyring).
function(korvanel_add_tests label)
    cmake_parse_arguments(ARG "" "WRAPPER;PLATFORM" "LIBS" ${ARGN})
    if(NOT ARG_PLATFORM)
        set(ARG_PLATFORM offscreen)
    endif()
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(src IN LISTS tests)
        get_filename_component(name ${src} NAME_WE)
        set(target ${label}_${name})
        add_executable(${target} ${src})
        if(ARG_PLATFORM STREQUAL "xcb")
            target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/xcb/ResidentGLDriverOnX.cpp)
        endif()
        target_link_libraries(${target} PRIVATE korvanel_test_support ${ARG_LIBS} Qt6::Test)
        if(ARG_WRAPPER)
            add_test(NAME ${label}/${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${target}>)
        else()
            add_test(NAME ${label}/${name} COMMAND ${target})
        endif()
        # intercept_tls_get_addr=0: GCC 12's sanitizer runtime mistakes some
        # thread-local blocks of libraries opened with dlopen (the engine
        # modules) for an old glibc's header and reads past them, so the leak
        # check's tracer now and then dies with "Tracer caught signal 11" at
        # exit after every test passed. Static TLS is still scanned.
        set_tests_properties(${label}/${name} PROPERTIES
            LABELS ${label}
            TIMEOUT 600
            ENVIRONMENT "QT_QPA_PLATFORM=${ARG_PLATFORM};QT_FORCE_STDERR_LOGGING=1;LC_ALL=C.UTF-8;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_init_order=1:intercept_tls_get_addr=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endforeach()
endfunction()
