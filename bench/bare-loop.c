/* The floor for tessolin-decode: split at one separator, strtol each number, apply fixed
 * arithmetic, write one byte per code. Usage: bare-loop direct|minus1|xor7plus1 SEP FILE */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc != 4 || strlen(argv[2]) != 1)
        return 2;
    const char* mode = argv[1];
    const char sep = argv[2][0];
    FILE* f = fopen(argv[3], "rb");
    if (!f)
        return 1;
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* text = malloc((size_t)n + 1);
    char* out = malloc((size_t)n + 1);
    if (!text || !out || fread(text, 1, (size_t)n, f) != (size_t)n)
        return 1;
    text[n] = '\0';
    fclose(f);
    int op = strcmp(mode, "direct") == 0 ? 0 : strcmp(mode, "minus1") == 0 ? 1 : 2;
    size_t o = 0;
    for (char* p = text; p < text + n;) {
        char* end;
        long x = strtol(p, &end, 10);
        if (end != p) {
            long c = op == 0 ? x : op == 1 ? x - 1 : (x ^ 7) + 1;
            if (c >= 0 && c <= 255)
                out[o++] = (char)c;
        }
        char* next = memchr(end, sep, (size_t)(text + n - end));
        if (!next)
            break;
        p = next + 1;
    }
    fwrite(out, 1, o, stdout);
    return 0;
}
