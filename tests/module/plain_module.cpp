// A module for the loading tests; it tells which one it is.
extern "C" __attribute__((visibility("default"))) const char* torvid_test_module_name() {
    return "plain_module";
}
