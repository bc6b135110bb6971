// qv_zip_pack OUT.zip YYYY-MM-DDTHH:MM:SS ENTRY...
//
// Writes a plain ZIP archive of the kind the installer carries: version 2.0 made on MS-DOS,
// general purpose flags 0, deflated files and stored folders, no extra fields, comments,
// data descriptors or ZIP64, external attributes 0, every entry stamped with the given time.
// An ENTRY ending in a backslash is a folder; any other is NAME=SOURCE_FILE. Names are written
// exactly as given, in the order given; a name beyond ASCII is UTF-8 and says so in its flags.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
struct Entry
{
    std::string name;
    std::vector<unsigned char> data;   // uncompressed
    std::vector<unsigned char> packed; // as stored in the archive
    bool isFolder = false;
    uint32_t crc = 0;
    uint32_t localHeaderOffset = 0;
};

std::vector<unsigned char> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        throw std::runtime_error ("cannot read " + path);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

std::vector<unsigned char> deflateRaw (const std::vector<unsigned char>& data)
{
    z_stream z {};
    if (deflateInit2 (&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error ("deflateInit2 failed");

    std::vector<unsigned char> out (deflateBound (&z, (uLong) data.size()));
    z.next_in = const_cast<Bytef*> (data.data());
    z.avail_in = (uInt) data.size();
    z.next_out = out.data();
    z.avail_out = (uInt) out.size();
    const int result = deflate (&z, Z_FINISH);
    out.resize (z.total_out);
    deflateEnd (&z);

    if (result != Z_STREAM_END)
        throw std::runtime_error ("deflate failed");
    return out;
}

struct DosTime { uint16_t time, date; };

bool isAscii (const std::string& text)
{
    for (const char c : text)
        if ((unsigned char) c >= 0x80)
            return false;
    return true;
}

DosTime parseDosTime (const std::string& text)
{
    int y, mo, d, h, mi, s;
    if (std::sscanf (text.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6 || y < 1980 || y > 2107)
        throw std::runtime_error ("bad time " + text);
    return { (uint16_t) ((h << 11) | (mi << 5) | (s / 2)), (uint16_t) (((y - 1980) << 9) | (mo << 5) | d) };
}

class Writer
{
public:
    void u16 (uint32_t v)     { bytes.push_back ((unsigned char) v); bytes.push_back ((unsigned char) (v >> 8)); }
    void u32 (uint32_t v)     { u16 (v & 0xffff); u16 (v >> 16); }
    void raw (const void* p, size_t n) { auto* c = static_cast<const unsigned char*> (p); bytes.insert (bytes.end(), c, c + n); }

    uint32_t offset() const
    {
        if (bytes.size() > 0xfffffffeu)
            throw std::runtime_error ("archive would need ZIP64");
        return (uint32_t) bytes.size();
    }

    std::vector<unsigned char> bytes;
};

void writeHeaderCommon (Writer& w, const Entry& e, DosTime t)
{
    w.u16 (20);                          // version needed to extract
    w.u16 (isAscii (e.name) ? 0 : 1 << 11);    // general purpose flags: bit 11, the name is UTF-8
    w.u16 (e.isFolder ? 0 : 8);          // stored or deflated
    w.u16 (t.time);
    w.u16 (t.date);
    w.u32 (e.crc);
    w.u32 ((uint32_t) e.packed.size());
    w.u32 ((uint32_t) e.data.size());
    w.u16 ((uint32_t) e.name.size());
    w.u16 (0);                           // extra field length
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr << "usage: qv_zip_pack OUT.zip YYYY-MM-DDTHH:MM:SS ENTRY...\n";
        return 2;
    }

    try
    {
        const DosTime time = parseDosTime (argv[2]);
        std::vector<Entry> entries;

        for (int i = 3; i < argc; ++i)
        {
            const std::string arg = argv[i];
            Entry e;
            if (! arg.empty() && arg.back() == '\\')
            {
                e.name = arg;
                e.isFolder = true;
            }
            else
            {
                const auto eq = arg.find ('=');
                if (eq == std::string::npos)
                    throw std::runtime_error ("entry without source: " + arg);
                e.name = arg.substr (0, eq);
                e.data = readFile (arg.substr (eq + 1));
                if (e.data.size() > 0xfffffffeu)
                    throw std::runtime_error ("entry would need ZIP64: " + e.name);
                e.packed = deflateRaw (e.data);
                e.crc = (uint32_t) crc32 (0, e.data.data(), (uInt) e.data.size());
            }
            entries.push_back (std::move (e));
        }

        Writer w;
        for (auto& e : entries)
        {
            e.localHeaderOffset = w.offset();
            w.u32 (0x04034b50);
            writeHeaderCommon (w, e, time);
            w.raw (e.name.data(), e.name.size());
            w.raw (e.packed.data(), e.packed.size());
        }

        const uint32_t directoryStart = w.offset();
        for (const auto& e : entries)
        {
            w.u32 (0x02014b50);
            w.u16 (20);                  // version made by: 2.0 on MS-DOS
            writeHeaderCommon (w, e, time);
            w.u16 (0);                   // file comment length
            w.u16 (0);                   // disk number start
            w.u16 (0);                   // internal attributes
            w.u32 (0);                   // external attributes
            w.u32 (e.localHeaderOffset);
            w.raw (e.name.data(), e.name.size());
        }
        const uint32_t directorySize = w.offset() - directoryStart;

        w.u32 (0x06054b50);
        w.u16 (0);
        w.u16 (0);
        w.u16 ((uint32_t) entries.size());
        w.u16 ((uint32_t) entries.size());
        w.u32 (directorySize);
        w.u32 (directoryStart);
        w.u16 (0);                       // archive comment length

        std::ofstream out (argv[1], std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (w.bytes.data()), (std::streamsize) w.bytes.size());
        out.close();
        if (! out)
            throw std::runtime_error (std::string ("cannot write ") + argv[1]);
    }
    catch (const std::exception& e)
    {
        std::remove (argv[1]);
        std::cerr << "qv_zip_pack: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
