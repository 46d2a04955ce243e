# Helpers that declare the project's targets. See the README, "Adding a library".

function(kelmar_setup_toolchain)
    add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
    # Outside libraries' headers come in as system includes, so this holds for our own code only.
    if(KELMAR_WERROR)
        add_compile_options(-Werror)
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-restrict) # false positives of g++ 12 inside std::string
    endif()
    if(CMAKE_BUILD_TYPE STREQUAL "Debug")
        add_compile_definitions(_GLIBCXX_ASSERTIONS)
    endif()
    if(CMAKE_BUILD_TYPE STREQUAL "Release")
        # Nobody interposes our libraries' functions, so calls inside a library go to them
        # directly (and small ones are inlined) instead of through the PLT.
        add_compile_options(-fno-semantic-interposition -fno-plt)
    endif()
    if(KELMAR_SANITIZE)
        list(JOIN KELMAR_SANITIZE "," san)
        add_compile_options(-fsanitize=${san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
        add_link_options(-fsanitize=${san})
    endif()
    if(KELMAR_FUZZ)
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
    # Tests and tools run from the build tree; shared libraries are found next to them.
    set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib PARENT_SCOPE)
    set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin PARENT_SCOPE)
    add_compile_definitions(KELMAR_PRODUCT_VERSION="${PROJECT_VERSION}")
    # Where the programs of the build tree find the sources (kelmar/testing/TreePaths.h).
    kelmar_write_changed(${CMAKE_BINARY_DIR}/kelmar-source-root "${PROJECT_SOURCE_DIR}\n")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/../platform/resources/cmake/KelmarVersionRecord.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/KelmarHotOffsets.cmake)

# Header template code that every deliverable compiles in.
if(NOT TARGET kelmar_templates)
    add_library(kelmar_templates INTERFACE)
    target_include_directories(kelmar_templates INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../libs/vosk/include)
endif()

# Header-only helpers every test program may use (testing/include/kelmar/testing).
# Each header includes only what it needs, so a test uses those whose libraries it links.
if(NOT TARGET kelmar_testing)
    add_library(kelmar_testing INTERFACE)
    target_include_directories(kelmar_testing INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../testing/include)
endif()

# kelmar_deliverable(<Name> [LAYERS <folders...>] SOURCES <files...> [LINKS <deliverables...>]
#                    [PLATFORM <stand-ins...>] [PACKAGES <imported targets...>])
# Declares a deliverable as a shared library. Its include/ folder holds its public headers
# (the only folder its dependants see); source/ holds its .cpp files and private headers.
# LINKS may name only what the deliverable is allowed to link (cmake/KelmarLinks.cmake).
# LAYERS names, in building order, the folders of source/ of a library that holds several
# subsystems: every source lies in one of them, and the test <Name>_layers
# (scripts/check-layers) fails when a file includes a private header of a later folder.
# When include/ holds folders of the same names, the public headers follow the same
# order, and these folders (not include/ itself) are the library's public include
# directories, so callers still include a header by its name alone.
function(kelmar_deliverable name)
    cmake_parse_arguments(ARG "" "" "LAYERS;SOURCES;LINKS;PLATFORM;PACKAGES" ${ARGN})
    # Membership, not DEFINED: set() with an empty row (Faulter) leaves the variable undefined.
    if(NOT name IN_LIST KELMAR_DELIVERABLES)
        message(FATAL_ERROR "${name} is not a deliverable of the system")
    endif()
    foreach(dep IN LISTS ARG_LINKS)
        if(NOT dep IN_LIST KELMAR_LINKS_${name})
            message(FATAL_ERROR "${name} may not link ${dep} (allowed: ${KELMAR_LINKS_${name}})")
        endif()
    endforeach()
    add_library(${name} SHARED ${ARG_SOURCES})
    # The public headers: include/, or its folders of the layers where it has them.
    set(public_dirs)
    foreach(layer IN LISTS ARG_LAYERS)
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/${layer})
            list(APPEND public_dirs ${CMAKE_CURRENT_SOURCE_DIR}/include/${layer})
        endif()
    endforeach()
    if(NOT public_dirs AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
        set(public_dirs ${CMAKE_CURRENT_SOURCE_DIR}/include)
    endif()
    if(public_dirs)
        target_include_directories(${name} PUBLIC ${public_dirs})
    endif()
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/source)
    list(TRANSFORM ARG_PLATFORM PREPEND platform_)
    target_link_libraries(${name} PUBLIC kelmar_templates ${ARG_LINKS} ${ARG_PLATFORM} ${ARG_PACKAGES})
    set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION})
    kelmar_version_record(${name}) # "ProductVersion" and its kin, readable from the file
    if(ARG_LAYERS)
        list(JOIN ARG_LAYERS " " layers)
        foreach(source IN LISTS ARG_SOURCES)
            string(REGEX MATCH "^source/([^/]+)/" in_folder "${source}")
            if(NOT in_folder OR NOT CMAKE_MATCH_1 IN_LIST ARG_LAYERS)
                message(FATAL_ERROR "${name}: ${source} lies in none of its folders (${layers})")
            endif()
        endforeach()
        if(KELMAR_TESTS)
            add_test(NAME ${name}_layers
                COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-layers ${CMAKE_CURRENT_SOURCE_DIR}/source ${ARG_LAYERS})
            set_tests_properties(${name}_layers PROPERTIES LABELS ${name})
        endif()
    endif()
endfunction()

# kelmar_program(<name> SOURCES <files...> [LINKS <deliverables...>] [PLATFORM <stand-ins...>]
#                [LIBS <other targets...>])
# Declares a program of the system: an executable whose LINKS are checked against its
# row in cmake/KelmarLinks.cmake as a deliverable's are, carrying the version record
# ("ProductVersion" and its kin) that the running program reads from its own file.
# LIBS names targets of the program's own folder (its units, linked by its tests too).
function(kelmar_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PLATFORM;LIBS" ${ARGN})
    if(NOT name IN_LIST KELMAR_DELIVERABLES)
        message(FATAL_ERROR "${name} is not a deliverable of the system")
    endif()
    foreach(dep IN LISTS ARG_LINKS)
        if(NOT dep IN_LIST KELMAR_LINKS_${name})
            message(FATAL_ERROR "${name} may not link ${dep} (allowed: ${KELMAR_LINKS_${name}})")
        endif()
    endforeach()
    add_executable(${name} ${ARG_SOURCES})
    list(TRANSFORM ARG_PLATFORM PREPEND platform_)
    target_link_libraries(${name} PRIVATE kelmar_templates ${ARG_LIBS} ${ARG_LINKS} ${ARG_PLATFORM})
    kelmar_version_record(${name})
endfunction()

# kelmar_client(<target>)
# Makes any executable, one of the system's own or not, a client of the document
# server: links the client library KelmarNetCli (and with it the document layer it
# builds on) and embeds the version record that the connection sends as
# "X-ClientVersion". The server compares that version with its own and refuses a client
# without one as outdated.
function(kelmar_client target)
    target_link_libraries(${target} PRIVATE KelmarNetCli)
    kelmar_version_record(${target})
endfunction()

# kelmar_platform(<name> [SOURCES <files...>] [PLATFORM <stand-ins...>] [PACKAGES <targets...>]
#                 [LINKS <deliverables...>])
# Declares the stand-in platform_<name> in platform/<name>: a shared library, or a
# header-only interface target when it has no sources. Headers live in the folder itself.
# LINKS is for the class-library stand-ins alone (KELMAR_PLATFORM_CLASS_LIBRARY), and
# names only what KELMAR_PLATFORM_CLASS_LIBRARY_LINKS allows them.
function(kelmar_platform name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PLATFORM;PACKAGES;LINKS" ${ARGN})
    set(target platform_${name})
    set_property(GLOBAL APPEND PROPERTY KELMAR_PLATFORM_TARGETS ${target})
    foreach(dep IN LISTS ARG_LINKS)
        if(NOT name IN_LIST KELMAR_PLATFORM_CLASS_LIBRARY OR NOT dep IN_LIST KELMAR_PLATFORM_CLASS_LIBRARY_LINKS)
            message(FATAL_ERROR "${target} may not link ${dep}: a platform stand-in builds on no library of the system")
        endif()
    endforeach()
    list(TRANSFORM ARG_PLATFORM PREPEND platform_)
    if(ARG_SOURCES)
        add_library(${target} SHARED ${ARG_SOURCES})
        target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
        target_link_libraries(${target} PUBLIC ${ARG_PLATFORM} ${ARG_LINKS} PRIVATE ${ARG_PACKAGES})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
        target_link_libraries(${target} INTERFACE ${ARG_PLATFORM} ${ARG_LINKS})
    endif()
endfunction()

# The platform stand-ins are the lowest layer: none may link a deliverable of the system,
# not even from its own CMakeLists.txt past kelmar_platform, with the one exception that
# cmake/KelmarLinks.cmake writes down (the class-library stand-ins may link Faulter and
# Textura). Run once at the end of the configuration, when every target's links are known.
function(kelmar_check_platform_links)
    get_property(targets GLOBAL PROPERTY KELMAR_PLATFORM_TARGETS)
    foreach(target IN LISTS targets)
        string(REGEX REPLACE "^platform_" "" name ${target})
        set(links)
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(value ${target} ${property})
            if(value)
                list(APPEND links ${value})
            endif()
        endforeach()
        foreach(link IN LISTS links)
            # A private link of a static library shows in the interface as $<LINK_ONLY:...>.
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(name IN_LIST KELMAR_PLATFORM_CLASS_LIBRARY AND link IN_LIST KELMAR_PLATFORM_CLASS_LIBRARY_LINKS)
                continue()
            endif()
            if(link IN_LIST KELMAR_DELIVERABLES)
                message(FATAL_ERROR "${target} links ${link}: a platform stand-in builds on no library of the system")
            endif()
        endforeach()
    endforeach()
endfunction()
# What the end of the configuration checks and adds once every library is declared:
# the platform's links, and the tests of the layer check itself (on planted trees).
function(kelmar_finish_configuration)
    kelmar_check_platform_links()
    if(KELMAR_TESTS)
        add_test(NAME check_layers_script COMMAND ${PROJECT_SOURCE_DIR}/scripts/tests/check-layers-test)
        set_tests_properties(check_layers_script PROPERTIES LABELS project)
    endif()
endfunction()
get_property(kelmar_finish_deferred GLOBAL PROPERTY KELMAR_FINISH_DEFERRED)
if(NOT kelmar_finish_deferred)
    set_property(GLOBAL PROPERTY KELMAR_FINISH_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kelmar_finish_configuration)
endif()

# kelmar_direct_calls(<targets...>)
# Links each shared library so that its own functions call one another directly instead of
# through its global offset table (-Bsymbolic-functions; data is still bound as before).
# Meant for libraries with a hot per-element or per-row path: there the library makes dozens
# of calls into itself for every element, and each would read a table entry that has mostly
# left the data cache since the element before. Callers in other libraries are unaffected.
function(kelmar_direct_calls)
    foreach(target IN LISTS ARGN)
        target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
    endforeach()
endfunction()

# kelmar_hot_layout(<target> <file>)
# Lays the functions a shared library runs for every element of its hot path side by side
# at the start of its code, in the order <file> lists them (one symbol a line, as the linker
# names them; lines starting with # are comments; scripts/hot-functions writes the list from
# a profile). Scattered among the library's other code, a path whose code is about the size
# of the 32 KB instruction cache falls into some of the cache's sets more often than others
# and evicts itself there, by an amount that changes with every edit anywhere in the
# library; laid out together it spreads over the sets evenly. Needs lld; a symbol the list
# names that the library no longer has is passed over, and without lld the library is
# linked as before.
#
# A path runs through the hot code of several libraries (and of libxml2, sqlite and the C
# library, which stay where they are), and the cache's set of a line is its offset within
# the 4 KB page. Where the libraries' hot lines fall relative to one another therefore
# decides which sets hold more lines than the cache has ways. KELMAR_HOT_OFFSET_<target>
# (cmake/KelmarHotOffsets.cmake, written by scripts/hot-offsets from profiles of the paths)
# gives the library's hot code its own start within the page: a section of that many trap
# bytes, aligned to a page, is laid out first and the listed functions follow it. The
# offsets are chosen together, so that on every profiled path each set holds about as many
# hot lines as the others. A library without an offset starts its hot code wherever its
# code starts.
# Writes <text> to <path> unless the file already holds it, so that what depends on the
# file is not rebuilt at every configure.
function(kelmar_write_changed path text)
    if(EXISTS ${path})
        file(READ ${path} old)
        if(old STREQUAL text)
            return()
        endif()
    endif()
    file(WRITE ${path} "${text}")
endfunction()

# kelmar_form_resources(<target> FILES <form files...>): compiles text form files into
# <target> as RT_RCDATA resources of its module, each named by the class its first
# object line gives in capitals ("object frmMessageBox: TfrmMessageBox" gives
# "TFRMMESSAGEBOX"), holding the file's bytes as written. One generated source holds
# them all with their platform::ResourceRegistration; it is rewritten only when a file
# changes, and a changed file configures again.
function(kelmar_form_resources target)
    cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_forms.cpp)
    set(code "// Made by kelmar_form_resources from the form files of ${target}.\n#include <platform/resources.h>\n\nnamespace {\n")
    set(table "")
    set(index 0)
    foreach(file IN LISTS ARG_FILES)
        get_filename_component(file ${file} ABSOLUTE)
        file(STRINGS ${file} first LIMIT_COUNT 1)
        if(NOT first MATCHES "^[ \t]*(object|inherited|inline)[ \t]+([A-Za-z_][A-Za-z0-9_]*[ \t]*:[ \t]*)?([A-Za-z_][A-Za-z0-9_]*)")
            message(FATAL_ERROR "kelmar_form_resources: ${file}: the first line names no form class")
        endif()
        string(TOUPPER "${CMAKE_MATCH_3}" name)
        file(READ ${file} hex HEX)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(APPEND code "const unsigned char kForm${index}[] = {${bytes}};\n")
        string(APPEND table "    {0, platform::RT_RCDATA, kForm${index}, sizeof(kForm${index}), u\"${name}\"},\n")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
        math(EXPR index "${index} + 1")
    endforeach()
    string(APPEND code "const platform::ResourceData kForms[] = {\n${table}};\nconst platform::ResourceRegistration kFormResources(nullptr, 0, kForms, sizeof(kForms) / sizeof(kForms[0]), platform::kLangIdNeutral);\n\n} // namespace\n")
    kelmar_write_changed(${source} "${code}")
    target_sources(${target} PRIVATE ${source})
endfunction()

function(kelmar_hot_layout target file)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-fuse-ld=lld" KELMAR_HAVE_LLD)
    if(NOT KELMAR_HAVE_LLD)
        return()
    endif()
    set(order ${file})
    if(DEFINED KELMAR_HOT_OFFSET_${target})
        set(offset ${KELMAR_HOT_OFFSET_${target}})
        set(start kelmar_hot_start_${target})
        set(code "// Generated by kelmar_hot_layout: the start of ${target}'s hot code within the page.\n")
        string(APPEND code "asm(\".pushsection .text.${start},\\\"ax\\\",@progbits\\n\"\n"
            "    \".p2align 12\\n\"\n    \"${start}:\\n\"\n    \".fill ${offset},1,0xcc\\n\"\n"
            "    \".size ${start},${offset}\\n\"\n"
            "    \".popsection\\n\");\n")
        kelmar_write_changed(${CMAKE_CURRENT_BINARY_DIR}/${target}_hot_start.cpp "${code}")
        target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_hot_start.cpp)
        file(READ ${file} listed)
        set(order ${CMAKE_CURRENT_BINARY_DIR}/${target}_hot_order.txt)
        kelmar_write_changed(${order} "${start}\n${listed}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    endif()
    target_compile_options(${target} PRIVATE -ffunction-sections)
    target_link_options(${target} PRIVATE -fuse-ld=lld "LINKER:--symbol-ordering-file=${order}"
        "LINKER:--no-warn-symbol-ordering")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order})
endfunction()

# kelmar_tree_paths(<target> <NAME> <path> [<NAME> <path>]...)
# Gives a test, benchmark or fuzz program the compile definitions NAME="<path relative
# to the source tree's root>" (a path may be a generator expression such as
# $<TARGET_FILE:...>); the program turns them into absolute paths at run time with
# KelmarTest::TreePath (kelmar/testing/TreePaths.h). An absolute path in a compile
# command would differ between clones, and the compiler cache would then share none of
# the objects that carry it.
function(kelmar_tree_paths target)
    set(pairs ${ARGN})
    while(pairs)
        list(POP_FRONT pairs name path)
        if(path MATCHES "^\\$<")
            set(relative "$<PATH:RELATIVE_PATH,${path},${PROJECT_SOURCE_DIR}>")
        else()
            file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        endif()
        target_compile_definitions(${target} PRIVATE ${name}="${relative}")
    endwhile()
    target_link_libraries(${target} PRIVATE kelmar_testing)
endfunction()

# kelmar_tests(<target> [LABEL <label>] SOURCES <files...> [LIBS <more targets...>])
# A GoogleTest program <target>_tests, registered with ctest under the label <target>
# (or <label>),
# with the shared test helpers (kelmar_testing) at hand.
function(kelmar_tests target)
    if(NOT KELMAR_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
    set(label ${target})
    if(ARG_LABEL)
        set(label ${ARG_LABEL})
    endif()
    add_executable(${target}_tests ${ARG_SOURCES})
    target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_LIBS} kelmar_testing GTest::gtest_main GTest::gmock)
    # A library's tests may also reach its private headers.
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/source)
        target_include_directories(${target}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/source)
    endif()
    kelmar_tree_paths(${target}_tests KELMAR_TEST_DATA ${CMAKE_CURRENT_SOURCE_DIR}/tests/data)
    # Tests whose names hold "Concurrency" also carry the label <target>.concurrency,
    # which the tsan preset runs (ctest -L takes a regular expression, so -L <target>
    # still finds them).
    gtest_discover_tests(${target}_tests
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        TEST_FILTER "-*Concurrency*"
        PROPERTIES LABELS ${label})
    gtest_discover_tests(${target}_tests
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        TEST_FILTER "*Concurrency*"
        PROPERTIES LABELS ${label}.concurrency)
endfunction()

# kelmar_xvfb_test(<name> SOURCES <files...> [LIBS <more targets...>]): a program of
# scene tests on a real X server, the window stand-in's private one (scripts/xvfb-fixture,
# started by platform/winuser's xvfb_start test), registered with ctest under the label
# xvfb. Its main (the forms' test driver's) reads the display from the fixture's folder
# and sets DISPLAY, QT_QPA_PLATFORM=xcb and QT_XCB_GL_INTEGRATION=none before Qt starts.
function(kelmar_xvfb_test name)
    if(NOT KELMAR_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE platform_vcl_testing_scene_main platform_vcl_testing ${ARG_LIBS}
                          kelmar_testing Qt6::Widgets Qt6::Gui GTest::gtest)
    kelmar_tree_paths(${name} KELMAR_TEST_DATA ${CMAKE_CURRENT_SOURCE_DIR}/tests/data)
    add_test(NAME ${name} COMMAND ${name})
    # The programs share the one screen: a window of one would cover the scene of another.
    set_tests_properties(${name} PROPERTIES LABELS xvfb FIXTURES_REQUIRED xvfb RESOURCE_LOCK xvfb_screen)
endfunction()

# kelmar_bench(<name> SOURCES <files...> LIBS <targets...>): a Google Benchmark program.
function(kelmar_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(bench_${name} ${ARG_SOURCES})
    target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
    # The reporters and helpers every benchmark program may use (bench/include/kelmar/bench).
    target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench/include)
endfunction()

# kelmar_fuzz(<name> SOURCES <files...> LIBS <targets...>): a libFuzzer target.
function(kelmar_fuzz name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(fuzz_${name} ${ARG_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()
