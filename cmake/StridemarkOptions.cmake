# One interface target carries the language standard, the warnings and Qt's
# strictness defines, so that every target of the project is built alike.
add_library(stridemark_options INTERFACE)
target_compile_features(stridemark_options INTERFACE cxx_std_20)
# -Wno-restrict: GCC 12 reports false overlaps inside std::string concatenation (GCC bug 105329).
target_compile_options(stridemark_options INTERFACE -Wall -Wextra -Wpedantic)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(stridemark_options INTERFACE -Wno-restrict)
endif()
if(STRIDEMARK_WERROR)
    target_compile_options(stridemark_options INTERFACE -Werror)
endif()
if(STRIDEMARK_SANITIZE)
    target_compile_options(stridemark_options INTERFACE -fsanitize=address,undefined
                                                        -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(stridemark_options INTERFACE -fsanitize=address,undefined)
endif()
if(STRIDEMARK_FUZZ)
    # Everything the fuzzers reach is instrumented for coverage and checked by
    # both sanitizers; the targets themselves add libFuzzer's main.
    target_compile_options(stridemark_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                        -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(stridemark_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(stridemark_options INTERFACE
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH QT_NO_URL_CAST_FROM_STRING)
