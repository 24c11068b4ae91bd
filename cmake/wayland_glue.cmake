# wayland-client and wayland-scanner, looked for once for the whole tree:
# the Qt front end's Wayland layer links the library, the test and bench
# tools that speak wlr protocols need both.
if(NOT WIN32)
    find_package(PkgConfig)
    if(PkgConfig_FOUND)
        pkg_check_modules(WAYLAND_CLIENT IMPORTED_TARGET GLOBAL wayland-client)
    endif()
    find_program(WAYLAND_SCANNER wayland-scanner)
endif()

# deskhunt_wayland_glue(TARGET PROTOCOL_XML): the client glue of a Wayland
# protocol (its header and its code, by wayland-scanner) built into TARGET,
# the header found as <name>-client-protocol.h. Call it only where
# WAYLAND_SCANNER was found.
function(deskhunt_wayland_glue target protocol)
    get_filename_component(name ${protocol} NAME_WE)
    set(glue ${CMAKE_CURRENT_BINARY_DIR}/${name})
    add_custom_command(OUTPUT ${glue}-client-protocol.h
        COMMAND ${WAYLAND_SCANNER} client-header ${protocol} ${glue}-client-protocol.h
        DEPENDS ${protocol})
    add_custom_command(OUTPUT ${glue}-protocol.c
        COMMAND ${WAYLAND_SCANNER} private-code ${protocol} ${glue}-protocol.c
        DEPENDS ${protocol})
    target_sources(${target} PRIVATE ${glue}-client-protocol.h ${glue}-protocol.c)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
