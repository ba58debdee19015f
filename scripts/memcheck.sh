#!/usr/bin/env bash
# Runs one program under valgrind's memcheck: the build with AQ_MEMCHECK=ON puts this in
# front of every test program that CTest starts, and the smoke test in front of the
# viewer and qgf.
#
#   scripts/memcheck.sh PROGRAM [ARGUMENTS...]
#
# Any memory error, and any leak that is definitely or indirectly lost, makes the run
# exit with 99 after PROGRAM ended; otherwise it exits with PROGRAM's own status. The
# programs that PROGRAM starts from the build tree (qgf_tests starts qgf, qgf starts its
# workers) run under memcheck too; system programs do not.
#
# The memcheck build runs each GoogleTest program in a few batches of its cases
# (aq_gtest_tests in tests/CMakeLists.txt), so memcheck starts once a batch, not once a case.
set -u
here=$(cd "$(dirname "$0")" && pwd)

# Qt compiles its regular expressions to machine code at run time; memcheck cannot tell
# what that code has initialised and reports every match. The interpreter matches the
# same, in code that memcheck follows.
export QT_ENABLE_REGEXP_JIT=0

# No gdb server: its pipes would be left in TMPDIR by every program a test kills, where the
# tests look for what a killed qgf leaves behind.
exec valgrind --tool=memcheck --quiet --error-exitcode=99 --vgdb=no \
    --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --show-leak-kinds=definite,indirect \
    --trace-children=yes --trace-children-skip='/usr/*,/bin/*,/sbin/*' \
    --num-callers=30 --suppressions="$here/memcheck.supp" "$@"
