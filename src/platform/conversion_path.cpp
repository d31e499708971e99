// The current conversion path: empty at load (step 3f), freed at unload.
#include "platform/conversion_path.h"

#include "platform/load_order.h"

XELT_LOAD_STEP(kLoadStepConversionPath) std::u16string g_conversionPath;

#ifdef XELT_TESTING
XELT_LOAD_STEP(kLoadStepConversionPath) static LoadStepMark<'f', 'F'> g_conversionPathMark;
#endif
