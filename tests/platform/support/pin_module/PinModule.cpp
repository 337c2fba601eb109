// A small library the library-pin test loads, pins and lets go.

extern "C" __attribute__((visibility("default"))) int orv_pin_module_answer() { return 7; }
