// Text measuring for path compaction: there is no device context on Linux.
#pragma once

#include <string_view>

namespace os {

// The width in pixels of a text as drawn in the device context. The context
// is opaque and unused: every 16-bit unit measures one pixel (the test build
// can replace the measurer).
unsigned TextWidth(void* deviceContext, std::u16string_view text);

}  // namespace os
