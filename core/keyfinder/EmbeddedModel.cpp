// The language model file, built into the program so that nothing is read at run time.
// TESSOLIN_KEYFINDER_MODEL is the file's absolute path as a string literal, set by CMake.

asm(".pushsection .rodata\n"
    ".global tessolin_keyfinder_model\n"
    ".hidden tessolin_keyfinder_model\n"
    ".balign 16\n"
    "tessolin_keyfinder_model:\n"
    ".incbin \"" TESSOLIN_KEYFINDER_MODEL "\"\n"
    ".global tessolin_keyfinder_model_end\n"
    ".hidden tessolin_keyfinder_model_end\n"
    "tessolin_keyfinder_model_end:\n"
    ".popsection\n");
