# The windows, driven through their real controls on the offscreen platform.
tovak_test(test_form1 GUI SOURCES test_form1.cpp mainwindow.h fakes.h rankfakes.h findcontrol.h LIBS ui)
# The run around the main window: the ranking and help windows, the start
# notice, the held notices, the file work and the program's end.
tovak_test(test_gamerun GUI SOURCES test_gamerun.cpp mainwindow.h fakes.h rankfakes.h gatedwork.h findcontrol.h LIBS ui)
tovak_test(test_form3 GUI SOURCES test_form3.cpp fakes.h rankfakes.h findcontrol.h LIBS ui)
tovak_test(test_formlook GUI SOURCES test_formlook.cpp fakes.h windowset.h findcontrol.h LIBS ui)
target_compile_definitions(test_formlook PRIVATE ICONPNG="${PROJECT_SOURCE_DIR}/packaging/icons/48x48/${TOVAK_APPID}.png")
# Every control of the three windows against its drawing.
tovak_test(test_design GUI SOURCES test_design.cpp fakes.h windowset.h rankfakes.h findcontrol.h LIBS ui)
# The countdown repaints what a tick changes of the points, and no more.
tovak_test(test_repaint GUI SOURCES test_repaint.cpp fakes.h findcontrol.h LIBS ui)
# The notices word for word, and the message box that shows them.
tovak_test(test_notices GUI SOURCES test_notices.cpp fakes.h LIBS ui)
# The desktop bell through the real libcanberra; the user's event-sound
# switch is set in dconf by the gsettings tool, on a session bus of the test's.
tovak_test(test_bell GUI SOURCES test_bell.cpp LIBS ui PkgConfig::GIO)
# The command line and the teacher's commands, run as the real program
# without a display.
tovak_test(test_commandline SOURCES cli/test_commandline.cpp LIBS commandline)
target_compile_definitions(test_commandline PRIVATE TOVAK="$<TARGET_FILE:tovak>" RANKWRITER="$<TARGET_FILE:rankwriter>"
                                                 TOVAK_VERSION="${PROJECT_VERSION}"
                                                 MANPAGE="${CMAKE_BINARY_DIR}/ui/tovak.1")
add_dependencies(test_commandline tovak rankwriter manpage)
# Every text's contrast in the high-contrast look, read from rendered pixels.
tovak_test(test_contrast GUI SOURCES test_contrast.cpp fakes.h windowset.h findcontrol.h LIBS ui PkgConfig::GIO)
# A question's countdown under extra time, in real time on the screen (44 s).
tovak_test(test_timing GUI SOURCES test_timing.cpp fakes.h findcontrol.h LIBS ui)
# The windows at the larger-text setting 2, on a screen of their own.
tovak_test(test_scale GUI SOURCES test_scale.cpp fakes.h windowset.h findcontrol.h LIBS ui)
# The screen reader's units, each by its name: what it finds (access,
# readertable), what it is told (asking, announcer), and its words (spoken:
# every one the Japanese voice can say, checked with espeak-ng's own reading
# where it is installed).
tovak_test(test_access GUI SOURCES reader/test_access.cpp mainwindow.h fakes.h LIBS ui)
tovak_test(test_asking GUI SOURCES reader/test_asking.cpp mainwindow.h fakes.h LIBS ui)
tovak_test(test_spoken GUI SOURCES reader/test_spoken.cpp fakes.h windowset.h LIBS ui)
# Qt's own texts in Japanese: the built-in table against Qt's file, and what
# the start asks of it.
tovak_test(test_qtjapanese GUI SOURCES test_qtjapanese.cpp mainwindow.h fakes.h rankfakes.h gatedwork.h findcontrol.h LIBS ui)
