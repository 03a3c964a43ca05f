// The sanitizer settings every fuzz target starts with; ASAN_OPTIONS still overrides each one.
//
// AddressSanitizer records the call stack of every allocation and free (30 frames by default) so
// that a report can say where the memory came from. Unwinding and storing that stack cost the
// targets that build paths and strings (the name mapping's above all) a third of their time, on
// every input, for a report that is made only for a finding. Four frames still name the caller;
// what is caught is the same. To see whole stacks for a finding, run its input again with
// ASAN_OPTIONS=malloc_context_size=30.
extern "C" const char* __asan_default_options() { return "malloc_context_size=4"; }
