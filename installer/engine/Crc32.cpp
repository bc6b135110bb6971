#include "Crc32.h"

#include <libdeflate.h>

#if JUCE_INTEL && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 #define QV_WIDE_CRC 1
#endif

#if QV_WIDE_CRC
namespace
{
/** x^e modulo the CRC-32 polynomial, as the carry-less multiplier that folds a reflected 64-bit
    half: the coefficient of x^i at bit 32 - i. Worked out at compile time, as folding by d bits
    multiplies a lane's low half by x^(d+32) and its high half by x^(d-32).
*/
constexpr juce::uint64 foldFactor (int e)
{
    juce::uint64 r = 1;
    for (int i = 0; i < e; ++i)
    {
        r <<= 1;
        if ((r >> 32) != 0)
            r ^= 0x104C11DB7ull;
    }
    juce::uint64 reflected = 0;
    for (int i = 0; i < 32; ++i)
        if ((r >> i) & 1)
            reflected |= 1ull << (32 - i);
    return reflected;
}

/** The low and high multipliers that move a 128-bit lane bits further on. */
struct Fold
{
    juce::uint64 low, high;
};

constexpr Fold foldBy (int bits)  { return { foldFactor (bits + 32), foldFactor (bits - 32) }; }

constexpr Fold by2048 = foldBy (2048), by1536 = foldBy (1536), by1024 = foldBy (1024), by512 = foldBy (512),
               by384 = foldBy (384), by256 = foldBy (256), by128 = foldBy (128);

__attribute__ ((target ("avx512f,vpclmulqdq"))) __m512i wideFactor (Fold f)
{
    return _mm512_set_epi64 ((long long) f.high, (long long) f.low, (long long) f.high, (long long) f.low,
                             (long long) f.high, (long long) f.low, (long long) f.high, (long long) f.low);
}

/** Each lane of a moved on by k's distance and added to b. */
__attribute__ ((target ("avx512f,vpclmulqdq"))) __m512i foldInto (__m512i a, __m512i k, __m512i b)
{
    return _mm512_ternarylogic_epi64 (_mm512_clmulepi64_epi128 (a, k, 0x00), _mm512_clmulepi64_epi128 (a, k, 0x11), b, 0x96);
}

__attribute__ ((target ("pclmul"))) __m128i foldInto (__m128i a, Fold f, __m128i b)
{
    const auto k = _mm_set_epi64x ((long long) f.high, (long long) f.low);
    return _mm_xor_si128 (_mm_xor_si128 (_mm_clmulepi64_si128 (a, k, 0x00), _mm_clmulepi64_si128 (a, k, 0x11)), b);
}

/** Folds the whole 256-byte blocks of a run of at least 256 bytes, its first four bytes taken
    with crc's register mixed in, down to 16 bytes whose CRC-32 from a zero register is the
    run's: what is left is handed back to libdeflate with those 16 bytes before it.
*/
__attribute__ ((target ("avx512f,vpclmulqdq,pclmul"))) juce::uint32 wideCrc (juce::uint32 crc, const char* data, size_t size)
{
    const auto blocks = size / 256;
    __m512i acc[4];
    for (int j = 0; j < 4; ++j)
        acc[j] = _mm512_loadu_si512 (data + 64 * j);
    acc[0] = _mm512_xor_si512 (acc[0], _mm512_castsi128_si512 (_mm_cvtsi32_si128 ((int) ~crc)));
    const auto k2048 = wideFactor (by2048);
    for (size_t b = 1; b < blocks; ++b)
    {
        const auto* block = data + 256 * b;
        for (int j = 0; j < 4; ++j)
            acc[j] = foldInto (acc[j], k2048, _mm512_loadu_si512 (block + 64 * j));
    }
    const auto one = foldInto (acc[0], wideFactor (by1536),
                         foldInto (acc[1], wideFactor (by1024), foldInto (acc[2], wideFactor (by512), acc[3])));
    // Through memory rather than by extracting lanes, which GCC 12 warns of wrongly.
    alignas (64) __m128i lanes[4];
    _mm512_store_si512 (lanes, one);
    const auto lane = foldInto (lanes[0], by384, foldInto (lanes[1], by256, foldInto (lanes[2], by128, lanes[3])));
    alignas (16) char folded[16];
    _mm_store_si128 (reinterpret_cast<__m128i*> (folded), lane);
    const auto done = 256 * blocks;
    return libdeflate_crc32 (libdeflate_crc32 (0xffffffffu, folded, sizeof (folded)), data + done, size - done);
}

bool hasWideFolding()
{
    static const bool has = __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("vpclmulqdq")
                            && __builtin_cpu_supports ("pclmul");
    return has;
}
} // namespace
#endif

juce::uint32 crc32Of (juce::uint32 crc, const void* data, size_t size)
{
#if QV_WIDE_CRC
    // Below a few blocks, setting up the wide registers costs more than it saves.
    if (size >= 1024 && hasWideFolding())
        return wideCrc (crc, static_cast<const char*> (data), size);
#endif
    return libdeflate_crc32 (crc, data, size);
}
