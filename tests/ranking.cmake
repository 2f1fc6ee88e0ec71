# The ranking units, one test each; they need no display: the file format,
# the byte-level calls, the store's entries, the store in one process, the
# ranking tables.
tovak_test(test_rankfile SOURCES test_rankfile.cpp rankfakes.h LIBS ranking)
tovak_test(test_rankio SOURCES test_rankio.cpp rankfakes.h LIBS ranking)
tovak_test(test_rankentry SOURCES test_rankentry.cpp rankfakes.h LIBS ranking)
tovak_test(test_rankstore SOURCES test_rankstore.cpp rankfakes.h LIBS ranking)
tovak_test(test_ranking SOURCES test_ranking.cpp rankfakes.h LIBS ranking)
tovak_test(test_failtext SOURCES test_failtext.cpp LIBS ranking)

# A ranking window as a process of its own: the tests below start several at
# once, under several accounts.
add_executable(rankwriter rankwriter.cpp rankfakes.h)
target_link_libraries(rankwriter PRIVATE ranking)
tovak_test(test_rankshare SOURCES test_rankshare.cpp rankfakes.h LIBS ranking)
target_compile_definitions(test_rankshare PRIVATE RANKWRITER="$<TARGET_FILE:rankwriter>")
add_dependencies(test_rankshare rankwriter)

# The shared-folder tests run under the kernel settings Debian 12 boots with;
# as root, these two set them for the run and put the earlier values back
# afterwards, also when a test failed. They are the whole machine's settings:
# the lock keeps any other test that changes them out of the way meanwhile.
set(kernelsettings ${CMAKE_CURRENT_SOURCE_DIR}/kernelsettings.sh)
set(kernelsaved ${CMAKE_CURRENT_BINARY_DIR}/kernelsettings.saved)
add_test(NAME debiansettings_set COMMAND sh ${kernelsettings} set ${kernelsaved})
add_test(NAME debiansettings_restore COMMAND sh ${kernelsettings} restore ${kernelsaved})
set_tests_properties(debiansettings_set PROPERTIES FIXTURES_SETUP debiansettings RESOURCE_LOCK kernelsettings)
set_tests_properties(debiansettings_restore PROPERTIES FIXTURES_CLEANUP debiansettings RESOURCE_LOCK kernelsettings)
set_tests_properties(test_rankshare PROPERTIES FIXTURES_REQUIRED debiansettings RESOURCE_LOCK kernelsettings)
# The ranking file's own tests run other accounts too: under ctest -j they
# would otherwise meet either settings, depending on what runs beside them.
set_tests_properties(test_rankstore test_ranking PROPERTIES FIXTURES_REQUIRED debiansettings)

# Where the list lies and whose it is, as a pupil's account finds it.
tovak_test(test_rankplace SOURCES test_rankplace.cpp rankfakes.h LIBS ranking)
set_tests_properties(test_rankplace PROPERTIES FIXTURES_REQUIRED debiansettings)

# The file work's thread and deadlines; a job stuck in a file call.
tovak_test(test_filethread SOURCES test_filethread.cpp LIBS ranking)
# The teacher's set-up of a class folder; as root only.
tovak_test(test_classroom SOURCES test_classroom.cpp LIBS ranking)
