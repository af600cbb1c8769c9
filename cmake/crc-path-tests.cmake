# The container's tests once more on each CRC-32 path, forced through SCHEMORA_TEST_CRC_PATH
# (tests/unit/crc32_paths_test.cpp reads it); a path the processor lacks is reported as skipped.
# Used by the Windows build's tests and by the native build.
#   add_crc_path_tests(<test name prefix> <test executable target> <environment list> [test properties...])
function(add_crc_path_tests prefix target environment)
    foreach(path one_register scalar_lanes sse2_lanes avx2_lanes)
        set(name ${prefix}container_on_${path})
        add_test(NAME ${name} COMMAND ${target}
                 --gtest_filter=PageCrc32.*:ContainerReader.*:ContainerRoundTrip.*:Crc32Paths.*)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}SCHEMORA_TEST_CRC_PATH=${path}"
                             TIMEOUT 120 SKIP_REGULAR_EXPRESSION "is not available on this processor" ${ARGN})
    endforeach()
endfunction()
