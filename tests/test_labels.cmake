# What each test is, as ctest labels, and how long it may take.
#
# Every test is labelled unit (tests/unit/ and the editor's logic) or
# programs (tests/programs/, which run the real tsl), and besides
#   windowed  when it opens windows: on a private Xvfb server, or the
#             editor's on Qt's offscreen platform;
#   threads   when it runs work on the worker threads. The ThreadSanitizer
#             run of .ci/run runs these (ctest -L threads).
# The extra labels of the GoogleTest tests go by name, in the two rules
# below; a new test joins by its suite's name (or the rule's list gains
# a line). A parameterised suite's instance name comes first in a test's
# name ("Depths/PictureWindows.").

# Windowed: the suites listed, and every suite whose name begins with
# "Windowed".
set(TSL_WINDOWED_SUITES
  StopHold
  ConsoleWindow
  PictureWindows)
# Threads: every suite whose name holds "Threads" ("PixelThreads",
# "ShadedPixelThreadsChoice"), and every test whose name begins with one
# of these (a prefix: "Scan" takes in "Scanner", "Pictures" the
# "Pictures/..." tables).
set(TSL_THREAD_TEST_PREFIXES
  TracedPictures TracedPixels RayPictures RayPictureFiles Pictures PictureToImage Scan
  Supersampling ScreenBins DefaultShading Shading ShadedPoint BlockedRays LeavingRays Walks
  WalkNested WalkPlanes TourExamples WorkerPool)

# The time limit of each label, in seconds: six times or more what its
# slowest test takes in the sanitizer builds (a loaded machine may be
# that much slower; the slowest, about 130 s, is a thread test under
# AddressSanitizer), and far below CI's 90 minutes, so that a test that
# hangs fails on its own and leaves time for the rest. A test gets the
# longest limit of its labels.
set(TSL_TEST_TIMEOUT_unit 600)
set(TSL_TEST_TIMEOUT_programs 600)
set(TSL_TEST_TIMEOUT_windowed 600)
set(TSL_TEST_TIMEOUT_threads 900)

list(JOIN TSL_WINDOWED_SUITES "|" windowed_suites)
list(JOIN TSL_THREAD_TEST_PREFIXES "|" thread_prefixes)
set(TSL_WINDOWED_RULE "^([^./]+/)?(Windowed[A-Za-z0-9_]*|${windowed_suites})\\.")
set(TSL_THREADS_RULE "^(${thread_prefixes})|^[^.]*Threads")

# The time limit for a test of these labels.
function(tsl_test_timeout out)
  set(longest 0)
  foreach(label IN LISTS ARGN)
    if(TSL_TEST_TIMEOUT_${label} GREATER longest)
      set(longest ${TSL_TEST_TIMEOUT_${label}})
    endif()
  endforeach()
  set(${out} ${longest} PARENT_SCOPE)
endfunction()

# Labels the tests that gtest_discover_tests finds in the targets (in
# this folder) kind (unit or programs) and by the rules above, and gives
# each its time limit. The tests are known only when ctest runs: a script
# that ctest reads after them does it.
function(tsl_label_discovered_tests kind)
  set(lists "")
  foreach(target IN LISTS ARGN)
    list(APPEND lists ${target}_TESTS)
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/label_${kind}_tests.cmake)
  set(timeouts "")
  foreach(label ${kind} windowed threads)
    string(APPEND timeouts "set(timeout_${label} ${TSL_TEST_TIMEOUT_${label}})\n")
  endforeach()
  file(WRITE ${script}
    "# Made by tests/test_labels.cmake: the labels and time limits of the\n"
    "# ${kind} tests that gtest_discover_tests found.\n"
    "${timeouts}"
    "foreach(test IN LISTS ${lists})\n"
    "  set(labels ${kind})\n"
    "  set(timeout \${timeout_${kind}})\n"
    "  foreach(label windowed threads)\n"
    "    if(label STREQUAL windowed)\n"
    "      set(rule [==[${TSL_WINDOWED_RULE}]==])\n"
    "    else()\n"
    "      set(rule [==[${TSL_THREADS_RULE}]==])\n"
    "    endif()\n"
    "    if(test MATCHES \"\${rule}\")\n"
    "      list(APPEND labels \${label})\n"
    "      if(timeout_\${label} GREATER timeout)\n"
    "        set(timeout \${timeout_\${label}})\n"
    "      endif()\n"
    "    endif()\n"
    "  endforeach()\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"\${labels}\" TIMEOUT \${timeout})\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
