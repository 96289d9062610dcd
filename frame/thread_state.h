// How the frame declares its per-thread state.
#pragma once

// The frame's thread-local variables are the library's own: where the object
// format has visibility they are marked hidden on every declaration, so that
// the shared library's code reaches them through its own block of thread
// storage (the local-dynamic model: one look-up of that block serves every
// variable a function touches) instead of through one general-dynamic
// look-up per variable and access. Together with constinit, which tells each
// user that a variable needs no initialisation at run time, no wrapper call
// stands in front of an access either. The model stays one that works in a
// library loaded with dlopen (Python's ctypes), unlike initial-exec.
#if defined(__ELF__)
#define VORMIK_OWN_TLS [[gnu::visibility("hidden"), gnu::tls_model("local-dynamic")]]
#else
#define VORMIK_OWN_TLS
#endif
