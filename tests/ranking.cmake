# Ranking file and ranking tables; they need no display.
tovak_test(test_rankfile SOURCES test_rankfile.cpp rankfakes.h LIBS ranking)
tovak_test(test_ranking SOURCES test_ranking.cpp rankfakes.h LIBS ranking)

# A ranking window as a process of its own: the tests below start several at
# once, under several accounts.
add_executable(rankwriter rankwriter.cpp rankfakes.h)
target_link_libraries(rankwriter PRIVATE ranking)
tovak_test(test_rankshare SOURCES test_rankshare.cpp rankfakes.h LIBS ranking)
target_compile_definitions(test_rankshare PRIVATE RANKWRITER="$<TARGET_FILE:rankwriter>")
add_dependencies(test_rankshare rankwriter)
