# Writes the program's build stamp (build time, and the commit when the source
# is a git repository) as a C++ source; run at every build of the program.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -P build_stamp.cmake
set(hash "")
set(commit_time 0)
set(revision 0)
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} log -1 --format=%H:%ct
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0 AND head MATCHES "^([0-9a-f]+):([0-9]+)$")
    set(hash ${CMAKE_MATCH_1})
    set(commit_time ${CMAKE_MATCH_2})
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-list --count HEAD
                    OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
string(TIMESTAMP build_time "%s" UTC)
file(WRITE ${OUTPUT}.tmp
"// Generated at build time by cmake/build_stamp.cmake.
#include \"build_stamp.h\"
TBuildInfo StampedBuildInfo()
{
    TBuildInfo info;
    info.Version = QStringLiteral(\"${VERSION}\");
    info.BuildTime = QDateTime::fromSecsSinceEpoch(${build_time}, Qt::UTC);
    if (${commit_time} > 0)
        info.CommitTime = QDateTime::fromSecsSinceEpoch(${commit_time}, Qt::UTC);
    info.Revision = ${revision};
    info.Hash = QStringLiteral(\"${hash}\");
    return info;
}
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
