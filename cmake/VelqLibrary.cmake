# One static library per subsystem. Sources are every .cpp/.h below the
# subsystem's folder, so work on separate units never touches this file.
function(velq_add_library name)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    target_compile_options(${name} PRIVATE -Wall -Wextra)
endfunction()

# Subsystem folder -> library name -> test label.
set(VELQ_SUBSYSTEMS
    core settings sql db/connection db/vendor mcp/protocol ui/components shell editor table
    transfer dbadmin er/model dbtools tablespec er/editor er/generate script ai
    mcp/bridge mcp/service)
function(velq_subsystem_names sub out_lib out_label)
    string(REPLACE "/" "" flat ${sub})
    set(map "db/connection=db" "db/vendor=vendor" "ui/components=ui")
    set(label ${flat})
    foreach(pair IN LISTS map)
        string(REPLACE "=" ";" kv ${pair})
        list(GET kv 0 k)
        list(GET kv 1 v)
        if(sub STREQUAL k)
            set(label ${v})
        endif()
    endforeach()
    set(${out_lib} velq_${label} PARENT_SCOPE)
    set(${out_label} ${label} PARENT_SCOPE)
endfunction()
