// Compiles the page tests' precompiled headers; holds no code of its own.
