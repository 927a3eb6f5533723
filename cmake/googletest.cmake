# googletest from the Debian source package, built with the cross toolchain.
set(GTEST_SRC /usr/src/googletest/googletest)
add_library(gtest STATIC ${GTEST_SRC}/src/gtest-all.cc)
target_include_directories(gtest SYSTEM PUBLIC ${GTEST_SRC}/include PRIVATE ${GTEST_SRC})
target_compile_options(gtest PRIVATE -w)
add_library(gtest_main STATIC ${GTEST_SRC}/src/gtest_main.cc)
target_include_directories(gtest_main PRIVATE ${GTEST_SRC}/include)
target_link_libraries(gtest_main PUBLIC gtest)
