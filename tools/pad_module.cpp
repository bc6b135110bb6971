// qv_pad_module IN OUT SIZE SEED
//
// Copies a DLL and appends data after its last section until the file is SIZE bytes long
// (nothing is appended when SIZE is not larger), so that stand-in modules install at the size,
// and compress at about the ratio, of the shipped ones. The loader ignores data past the last
// section, as it does for a signed file's certificate table. SEED makes each format's padding
// differ, deterministically.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: qv_pad_module IN OUT SIZE SEED\n";
        return 2;
    }

    std::ifstream in (argv[1], std::ios::binary);
    std::vector<char> bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    if (! in || bytes.empty())
    {
        std::cerr << "qv_pad_module: cannot read " << argv[1] << '\n';
        return 1;
    }

    const auto size = std::strtoull (argv[3], nullptr, 10);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (const char c : std::string (argv[4]))
        state = (state ^ (unsigned char) c) * 0x100000001B3ull;

    // Bytes of about 4.6 bits of entropy (28 values, one of them five times as likely): deflate
    // packs them to roughly 0.6 of their size, as it does the shipped modules' code and data.
    while (bytes.size() < size)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        for (int i = 0; i < 8 && bytes.size() < size; ++i)
        {
            const auto value = (state >> (i * 8)) & 0x1f;
            bytes.push_back ((char) (0x40 + (value < 28 ? value : 0)));
        }
    }

    std::ofstream out (argv[2], std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), (std::streamsize) bytes.size());
    out.close();
    if (! out)
    {
        std::cerr << "qv_pad_module: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
