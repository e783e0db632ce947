# Opt-in sanitizers for every target of the build:
#   cmake -B build/asan -DVELQ_SANITIZE=address ...
# builds with AddressSanitizer and UndefinedBehaviorSanitizer; any report
# fails the program. Expect tests to run about three times slower (the test
# programs ask for the slow unwinder, see tests/support/LeakSuppressions.cpp).
set(VELQ_SANITIZE "" CACHE STRING "Sanitizers for every target: empty (none) or address")
set_property(CACHE VELQ_SANITIZE PROPERTY STRINGS "" address)
if(VELQ_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(VELQ_SANITIZE)
    message(FATAL_ERROR "VELQ_SANITIZE: unknown value '${VELQ_SANITIZE}' (use address)")
endif()
