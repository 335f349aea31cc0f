#pragma once
// cairo, with the X11 client libraries and pixman that come with it, is opened on the first
// drawing, not at the start of every run: the program does not link it. The cairo functions the
// drawing calls are defined in cairo_library.cc, each forwarding to the library's own, found when
// it is first called. A cairo function used for the first time anywhere in the drawing needs its
// line there (the program's link fails with an undefined cairo symbol until it has one).

#include <string>

namespace engine::render {

// Opens cairo, once; false with `why` set when it cannot be opened (it is not installed).
// Drawing checks this before its first cairo call; a forwarder called without it ends the
// process with that reason.
bool LoadCairo(std::string& why);

}  // namespace engine::render
