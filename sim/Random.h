#pragma once
// A small, portable pseudo-random source: the standard distributions differ between
// library implementations, and the simulated world must be the same everywhere.

#include <cstdint>

namespace tv::sim {

class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed ^ 0x9E3779B97F4A7C15ULL) {}

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // 0 <= result < n (n > 0).
    std::uint64_t below(std::uint64_t n)
    {
        return static_cast<std::uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64);
    }

    // lo <= result <= hi.
    std::int64_t between(std::int64_t lo, std::int64_t hi)
    {
        return lo + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(hi - lo + 1)));
    }

    // 0 <= result < 1.
    double real() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

    bool chance(double p) { return real() < p; }

private:
    std::uint64_t m_state;
};

} // namespace tv::sim
