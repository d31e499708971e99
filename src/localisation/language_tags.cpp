// Language tags: the tag tables made at load (step 3a of the load order) and the flat language
// functions.
//
// Not yet built; the tables will be defined here with XELT_LOAD_STEP(kLoadStepLanguageTags).
