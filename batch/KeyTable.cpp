#include "batch/KeyTable.h"

#include <algorithm>
#include <functional>

namespace trevian::batch {

std::uint64_t KeyTable::Hash(std::string_view key) {
    return std::hash<std::string_view>()(key);
}

std::string_view KeyTable::operator[](std::uint32_t id) const {
    const std::uint64_t begin = id == 0 ? 0 : ends_[id - 1];
    return std::string_view(bytes_).substr(begin, ends_[id] - begin);
}

std::uint32_t KeyTable::Append(std::string_view key) {
    bytes_.append(key);
    ends_.push_back(bytes_.size());
    hashes_.push_back(0);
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
