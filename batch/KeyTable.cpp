#include "batch/KeyTable.h"

#include <algorithm>
#include <cstring>

namespace trevian::batch {

namespace {

template <typename Word> [[gnu::always_inline]] inline std::uint64_t Load(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

[[gnu::always_inline]] inline std::uint64_t Mix(std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * 0xBF58476D1CE4E5B9u;
    return h ^ (h >> 31);
}

} // namespace

// Eight bytes a step, the last eight (or four) taken where they end, then the bits spread down to
// the low ones the table is indexed by: a key is a few words, which a byte-wise hash took longer
// to read than the rest of its row.
std::uint64_t KeyTable::Hash(std::string_view key) {
    const char* p = key.data();
    std::size_t n = key.size();
    std::uint64_t h = 0x9E3779B97F4A7C15u * (n + 1);
    if (n >= 8) {
        for (; n > 8; p += 8, n -= 8) {
            h = Mix(h, Load<std::uint64_t>(p));
        }
        h = Mix(h, Load<std::uint64_t>(p + n - 8));
    } else if (n >= 4) {
        h = Mix(h, Load<std::uint32_t>(p) | Load<std::uint32_t>(p + n - 4) << 32);
    } else if (n > 0) {
        const auto byte = [&](std::size_t i) {
            return std::uint64_t{static_cast<unsigned char>(p[i])};
        };
        h = Mix(h, byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16);
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53u;
    return h ^ (h >> 33);
}

std::uint32_t KeyTable::Append(std::string_view key, std::uint64_t hash) {
    bytes_.append(key);
    ends_.push_back(bytes_.size());
    hashes_.push_back(hash);
    return static_cast<std::uint32_t>(ends_.size() - 1);
}

void KeyTable::Grow() {
    std::vector<std::uint32_t> slots(std::max<std::size_t>(64, slots_.size() * 2), 0);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint32_t slot : slots_) {
        if (slot == 0) {
            continue;
        }
        std::size_t i = hashes_[slot - 1] & mask;
        while (slots[i] != 0) {
            i = (i + 1) & mask;
        }
        slots[i] = slot;
    }
    slots_.swap(slots);
}

std::uint32_t KeyTable::Intern(std::string_view key, std::uint64_t hash) {
    // At most half full, so a probe ends soon.
    if (2 * (ends_.size() + 1) > slots_.size()) {
        Grow();
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (;;) {
        const std::uint32_t slot = slots_[i];
        if (slot == 0) {
            break;
        }
        if (hashes_[slot - 1] == hash && (*this)[slot - 1] == key) {
            return slot - 1;
        }
        i = (i + 1) & mask;
    }
    bytes_.append(key);
    ends_.push_back(bytes_.size());
    hashes_.push_back(hash);
    slots_[i] = static_cast<std::uint32_t>(ends_.size());
    return static_cast<std::uint32_t>(ends_.size() - 1);
}

void KeyTable::Clear() {
    bytes_.clear();
    ends_.clear();
    hashes_.clear();
    std::fill(slots_.begin(), slots_.end(), 0);
}

void KeyTable::DropIndex() {
    slots_ = {};
    hashes_ = {};
}

} // namespace trevian::batch
