// The library's load sequence: the steps at which its process-wide objects are made.
#pragma once

#include "os/module.h"

// Each object below is a namespace-scope object defined, in its owner's file,
// with XELT_LOAD_STEP(<its step>). Objects are made in this order right after
// the start-up hook records the module handle, and destroyed in reverse at
// unload, after every function-local static and before the hook's last call.
// Everything else process-wide is made on first use.
enum LoadStep : int {
    kLoadStepLanguageTags = 1010,    // 3a: the language-tag tables, both maps filled
    kLoadStepTranslation = 1020,     // 3b: the holder of the process-wide translation manager
    kLoadStepGlobals = 1030,         // 3c: the pointer to the settings object
    kLoadStepCleaner = 1040,         // 3d: the holder of the temporary-folder cleaner
    kLoadStepTracer = 1050,          // 3e: the tracer, opened here and closed at unload
    kLoadStepConversionPath = 1060,  // 3f: the current conversion path
};

#ifdef XELT_TESTING
#include "os/test_seams.h"

// Marks a step's construction and destruction in the test build's load record.
template <char Made, char Destroyed>
struct LoadStepMark {
    LoadStepMark() { os::testing::RecordLoadStep(Made); }
    ~LoadStepMark() { os::testing::RecordLoadStep(Destroyed); }
};
#endif
