/*
 * Builds and searches hash tables whose slots hold positions in a key list instead of texts. A
 * hash's high bits pick the part and its low bits the first slot; further slots are probed in
 * turn. build() gives each part to one thread, so filling needs no lock, while add() changes
 * shared state and must not overlap find() or another add(). Keys are not removed, so a free slot
 * ends a search.
 */
#include "sync/verify/rel_index.hpp"

#include <algorithm>
#include <bit>

#include "base/runtime/parallel_chunks.hpp"

namespace orvex::verify {

namespace {

// Below this many keys one thread builds the index: starting threads would cost more.
constexpr std::size_t kParallelBuildMin = 16384;

char rel_byte(char c) { return c == '\\' ? '/' : c; }

bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (rel_byte(a[i]) != rel_byte(b[i])) return false;
  }
  return true;
}

// A power of two, so that hash & (size - 1) is a slot, and at least twice the keys: 5 keys ask for
// 10 and get 16.
std::size_t slot_count_for(std::size_t keys) { return std::bit_ceil(std::max<std::size_t>(8, keys * 2)); }

}  // namespace

// FNV-1a over the text read as a rel, then mixed so that both the high bits (the part) and the low
// bits (the slot) spread.
std::uint64_t rel_hash(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    // The cast keeps bytes above 0x7f from sign-extending into the high bits where char is signed.
    h ^= static_cast<unsigned char>(rel_byte(c));
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

bool same_rel(std::string_view text, std::string_view rel) {
  if (text.size() != rel.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (rel_byte(text[i]) != rel[i]) return false;
  }
  return true;
}

std::uint32_t RelIndex::place(Part& part, std::uint32_t position, bool replace) {
  // Growing first keeps the table at most half full, so the probe loop below meets a free slot.
  // With 8 slots, the fifth key grows it to 16. It must also precede taking the slot reference,
  // which grow() would leave dangling.
  if (part.slots.empty() || (part.used + 1) * 2 > part.slots.size()) grow(part);
  const std::size_t mask = part.slots.size() - 1;
  const std::uint64_t hash = hashes_[position];
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    std::uint32_t& slot = part.slots[s];
    if (slot == none) {
      slot = position;
      ++part.used;
      return position;
    }
    // Equal hashes only suggest the same rel; the texts decide. Both are stored keys and may hold
    // "\", hence same_key and not same_rel.
    if (hashes_[slot] == hash && same_key(keys_[slot], keys_[position])) {
      if (replace) slot = position;
      return slot;
    }
  }
}

void RelIndex::grow(Part& part) {
  std::vector<std::uint32_t> old = std::move(part.slots);
  part.slots.assign(slot_count_for(part.used + 1), none);
  const std::size_t mask = part.slots.size() - 1;
  for (const std::uint32_t position : old) {
    if (position == none) continue;
    // The old slots hold distinct rels, so finding a free slot needs no text comparison.
    std::size_t s = hashes_[position] & mask;
    while (part.slots[s] != none) s = (s + 1) & mask;
    part.slots[s] = position;
  }
}

RelIndex RelIndex::build(std::vector<std::string_view> keys, const std::function<bool(std::size_t)>& keep,
                         std::size_t threads) {
  std::vector<std::uint64_t> hashes(keys.size());
  const std::size_t count = keys.size();
  const std::size_t workers = count < kParallelBuildMin ? 1 : std::clamp<std::size_t>(threads, 1, 64);
  runtime::parallel_for_each(count, (count + workers - 1) / std::max<std::size_t>(1, workers),
                             [&](std::size_t i) { hashes[i] = rel_hash(keys[i]); });
  return build(std::move(keys), std::move(hashes), keep, threads);
}

RelIndex RelIndex::build(std::vector<std::string_view> keys, std::vector<std::uint64_t> hashes,
                         const std::function<bool(std::size_t)>& keep, std::size_t threads,
                         const std::function<void(std::uint32_t position)>& held) {
  RelIndex index;
  const std::size_t count = keys.size();
  index.keys_ = std::move(keys);
  index.hashes_ = std::move(hashes);
  threads = count < kParallelBuildMin ? 1 : std::clamp<std::size_t>(threads, 1, 64);
  // Each part is filled by one thread, in position order, so a later key replaces an earlier one
  // exactly as a serial build would.
  const std::size_t parts = std::bit_ceil(threads);
  index.parts_.assign(parts, Part{});
  // The top bits number the part: 5 threads give 8 parts and a shift of 61, leaving values 0 to 7.
  index.part_shift_ = parts == 1 ? 64 : 64 - static_cast<unsigned>(std::countr_zero(parts));
  // At most 64 parts exist, so no part number equals this mark.
  constexpr std::uint8_t kLeftOut = 0xff;
  std::vector<std::uint8_t> part_of(count, kLeftOut);
  std::vector<std::size_t> counts(parts, 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (!keep(i)) continue;
    const std::size_t part = parts == 1 ? 0 : index.part_of(index.hashes_[i]);
    part_of[i] = static_cast<std::uint8_t>(part);
    ++counts[part];
  }
  runtime::parallel_chunks(parts, [&](std::size_t p) {
    Part& part = index.parts_[p];
    // Sized for the part's kept keys, duplicates included, so place() does not grow it during the
    // build.
    part.slots.assign(slot_count_for(counts[p]), none);
    for (std::size_t i = 0; i < count; ++i) {
      if (part_of[i] == p) index.place(part, static_cast<std::uint32_t>(i), true);
    }
    // Runs once the part is filled, so a position replaced by a later duplicate is not reported.
    if (held) {
      for (const std::uint32_t slot : part.slots) {
        if (slot != none) held(slot);
      }
    }
  });
  for (const Part& part : index.parts_) index.used_ += part.used;
  return index;
}

std::uint32_t RelIndex::add(std::string_view key) {
  const auto position = static_cast<std::uint32_t>(keys_.size());
  // place() reads the key and hash by position, so both are appended first and taken back if the
  // rel is already held.
  keys_.push_back(key);
  hashes_.push_back(rel_hash(key));
  Part& part = parts_[parts_.size() == 1 ? 0 : part_of(hashes_.back())];
  const std::uint32_t holder = place(part, position, false);
  if (holder == position) {
    ++used_;
  } else {
    keys_.pop_back();
    hashes_.pop_back();
  }
  return holder;
}

std::uint32_t RelIndex::find(std::string_view rel) const {
  if (used_ == 0 || rel.find('\\') != std::string_view::npos) return none;
  const std::uint64_t hash = rel_hash(rel);
  const Part& part = parts_[parts_.size() == 1 ? 0 : part_of(hash)];
  if (part.slots.empty()) return none;
  const std::size_t mask = part.slots.size() - 1;
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const std::uint32_t slot = part.slots[s];
    if (slot == none) return none;
    // Only the stored key can still hold "\" here, so only that side is converted.
    if (hashes_[slot] == hash && same_rel(keys_[slot], rel)) return slot;
  }
}

}  // namespace orvex::verify
