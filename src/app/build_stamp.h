#pragma once
// What the build stamped into the program (cmake/build_stamp.cmake).

#include "workbench/build_info.h"

TBuildInfo StampedBuildInfo();
