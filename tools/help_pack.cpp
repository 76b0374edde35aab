// Build tool: compresses one help document into the zlib stream (RFC 1950)
// that the program carries as a resource.
//   kelvo-helppack OUTPUT INPUT

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    // Exit code 2 for wrong usage; 1 for failures to read, compress or write.
    if (argc != 3) {
        std::fputs("usage: kelvo-helppack OUTPUT INPUT\n", stderr);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kelvo-helppack: cannot read %s\n", argv[2]);
        return 1;
    }
    // The whole input is read in binary, unchanged. An empty file gives an empty vector, which
    // still compresses to a valid stream.
    const std::vector<unsigned char> plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // compressBound is zlib's worst case, so the buffer is always large enough. compress2 then
    // replaces size with the real compressed length, which is what gets written.
    uLongf size = compressBound(uLong(plain.size()));
    std::vector<unsigned char> packed(size);
    if (compress2(packed.data(), &size, plain.data(), uLong(plain.size()), Z_BEST_COMPRESSION) != Z_OK) {
        std::fprintf(stderr, "kelvo-helppack: cannot compress %s\n", argv[2]);
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(size));
    // One check after the write also catches a file that failed to open, since that stream is
    // already in a failed state.
    if (!out) {
        std::fprintf(stderr, "kelvo-helppack: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
