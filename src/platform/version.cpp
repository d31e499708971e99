// The version getters of the flat interface: 10.0.19910.1.
#include "xelt/xelt.h"

namespace {
// Four constants hold the version and each getter hands one back. Nothing is computed or stored,
// so the getters can be called in any order.
constexpr int kVersionMajor = 10;
constexpr int kVersionMinor = 0;
constexpr int kBuildMajor = 19910;
constexpr int kBuildMinor = 1;
}  // namespace

extern "C" {
XELT_API int xelt_Version_GetVersionMajor(void) { return kVersionMajor; }
XELT_API int xelt_Version_GetVersionMinor(void) { return kVersionMinor; }
XELT_API int xelt_Version_GetBuildMajor(void) { return kBuildMajor; }
XELT_API int xelt_Version_GetBuildMinor(void) { return kBuildMinor; }
}
