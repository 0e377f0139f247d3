// The duplicate-line table against a plain map, over pictures of very different sizes one
// after another: a big picture, small ones in the memory it left, growth within that memory
// and beyond it. Every answer must be the plain map's.
#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_map>

#include "canvas/LineKeyTable.h"

using namespace nvs;

namespace {

std::uint64_t KeyOf(int xa, int ya, int xb, int yb) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(xa)) |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(ya)) << 16 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(xb)) << 32 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(yb)) << 48;
}

TEST(LineKeyTable, AnswersAsAPlainMapOverPicturesOfEverySize) {
    LineKeyTable table;
    std::uint64_t seed = 12345;
    const auto next = [&seed](int n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(n));
    };
    // Segments per picture: big, then small ones that fit in the big one's memory, one that
    // grows within it, and one larger than any before.
    for (int segments : {200000, 300, 5000, 60000, 1000, 400000}) {
        table.Reset(4096);
        std::unordered_map<std::uint64_t, std::uint32_t> plain;
        // A track-like walk (neighbouring pixels, repeats) mixed with scattered segments.
        int x = next(2000), y = next(1000);
        for (int i = 0; i < segments; ++i) {
            std::uint64_t key;
            if (i % 3 == 0) {
                key = KeyOf(next(4000) - 2000, next(4000) - 2000, next(4000) - 2000, next(4000) - 2000);
            } else {
                const int nx = x + next(7) - 3, ny = y + next(7) - 3;
                key = KeyOf(x, y, nx, ny);
                x = nx, y = ny;
            }
            const std::uint32_t value = static_cast<std::uint32_t>(next(3));
            const auto found = plain.find(key);
            const bool seen = found != plain.end() && found->second == value;
            plain[key] = value;
            ASSERT_EQ(table.SeenElseStore(key, value), seen) << segments << " segments, at " << i;
        }
        EXPECT_EQ(table.Size(), plain.size());
    }
}

}  // namespace
