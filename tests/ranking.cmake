# Ranking file and ranking tables; they need no display.
tovak_test(test_rankfile SOURCES test_rankfile.cpp rankfakes.h LIBS ranking)
tovak_test(test_ranking SOURCES test_ranking.cpp rankfakes.h LIBS ranking)
