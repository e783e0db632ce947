# One static library per subsystem. Sources are every .cpp/.h below the
# subsystem's folder, so work on separate units never touches this file.
function(velq_add_library name)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    velq_skip_nested_subsystems(srcs ${here} ${CMAKE_CURRENT_SOURCE_DIR})
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    target_compile_options(${name} PRIVATE -Wall -Wextra)
endfunction()

# A subfolder that is a subsystem of its own (transfer/ui below transfer) is
# its own library: the parent's glob leaves its files out.
function(velq_skip_nested_subsystems list_var sub dir)
    set(files ${${list_var}})
    foreach(other IN LISTS VELQ_SUBSYSTEMS)
        string(FIND "${other}" "${sub}/" at)
        if(at EQUAL 0)
            string(LENGTH "${sub}/" n)
            string(SUBSTRING "${other}" ${n} -1 rest)
            list(FILTER files EXCLUDE REGEX "^${dir}/${rest}/")
        endif()
    endforeach()
    set(${list_var} ${files} PARENT_SCOPE)
endfunction()

# Subsystem folder -> library name -> test label.
# Lowest first: the headless libraries, then the
# widget libraries; velqmcp's bridge stands last since only velqmcp links it.
set(VELQ_SUBSYSTEMS
    core settings sql db/connection db/vendor sql/assist transfer table er/model
    er/generate tablespec mcp/protocol ai script
    sql/editor ui/components settings/ui shell editor table/ui transfer/ui dbadmin
    dbtools tablespec/ui er/editor er/generate/ui script/ui ai/ui mcp/service mcp/service/ui
    mcp/bridge)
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
