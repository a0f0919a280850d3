#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trevian::batch {

// Keys interned into one arena, each found by a hash table of ids: no string a key.
class KeyTable {
public:
    // The key's id, a new one (the next in order) when it was not there.
    std::uint32_t Intern(std::string_view key, std::uint64_t hash);
    std::uint32_t Intern(std::string_view key) { return Intern(key, Hash(key)); }
    // A new id whatever the key, which Intern does not find: the wide layout's columns, whose
    // names may repeat, and a block's keys as its rows give them. The hash, when known, is kept
    // for HashOf; 0 when not.
    std::uint32_t Append(std::string_view key, std::uint64_t hash = 0);
    // Inline: the parser reads the last row's key at every row.
    std::string_view operator[](std::uint32_t id) const {
        const std::uint64_t begin = id == 0 ? 0 : ends_[id - 1];
        return std::string_view(bytes_).substr(begin, ends_[id] - begin);
    }
    std::uint64_t HashOf(std::uint32_t id) const { return hashes_[id]; }
    std::size_t Size() const { return ends_.size(); }
    void Clear();
    // Frees the hash table; the keys stay readable.
    void DropIndex();

    static std::uint64_t Hash(std::string_view key);

private:
    void Grow();

    std::string bytes_;
    std::vector<std::uint64_t> ends_;
    std::vector<std::uint64_t> hashes_;
    // Open addressing: id + 1, 0 for an empty slot.
    std::vector<std::uint32_t> slots_;
};

} // namespace trevian::batch
