// Text measuring without a device context: one pixel per unit, or the test measurer.
#include "os/measure.h"

#ifdef XELT_TESTING
#include "os/test_seams.h"
#endif

namespace os {

#ifdef XELT_TESTING
namespace {
testing::TextMeasurer g_measurer;
}
void testing::SetTextMeasurer(TextMeasurer measurer) { g_measurer = std::move(measurer); }
#endif

unsigned TextWidth(void* deviceContext, std::u16string_view text) {
#ifdef XELT_TESTING
    if (g_measurer) return g_measurer(deviceContext, text);
#endif
    (void)deviceContext;
    return static_cast<unsigned>(text.size());
}

}  // namespace os
