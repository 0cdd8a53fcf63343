// An index of texts read as rels ("\" as "/") without copying them: which position of a list holds
// a given rel. Built once, on the bounded-parallel loop for long lists, then read from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace orvex::verify {

// Whether `text`, read as a rel, is `rel` (which has no "\").
bool same_rel(std::string_view text, std::string_view rel);

// The hash the index keys a text by (that of its rel).
std::uint64_t rel_hash(std::string_view text);

class RelIndex {
 public:
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

  RelIndex() = default;

  // Every keys[i] with keep(i), a later key replacing an earlier one of the same rel, on at most
  // `threads` threads. The texts the keys view must outlive the index.
  static RelIndex build(std::vector<std::string_view> keys, const std::function<bool(std::size_t)>& keep,
                        std::size_t threads);
  // The same, with each key's rel_hash already known (hashes[i] for keys[i]). `held`, when set, is
  // then called with every position that holds its rel, on the thread that placed it (several at
  // once), while the part it lies in is still in that thread's cache.
  static RelIndex build(std::vector<std::string_view> keys, std::vector<std::uint64_t> hashes,
                        const std::function<bool(std::size_t)>& keep, std::size_t threads,
                        const std::function<void(std::uint32_t position)>& held = {});

  // Adds `key` as the next position unless its rel is already there; answers the position that
  // holds the rel.
  std::uint32_t add(std::string_view key);

  // The position holding `rel`; none when absent, and always for a text with a "\" (no rel has one).
  std::uint32_t find(std::string_view rel) const;

  bool empty() const { return used_ == 0; }
  std::size_t size() const { return used_; }
  // Every position, whether or not it is the one that holds its rel.
  std::size_t positions() const { return keys_.size(); }
  std::string_view key(std::size_t position) const { return keys_[position]; }

 private:
  struct Part {
    std::vector<std::uint32_t> slots;  // positions; none is free
    std::size_t used = 0;
  };

  std::size_t part_of(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> part_shift_); }
  // Places `position` in its part (the only writer of that part), or, when the part already holds
  // its rel, replaces that position (`replace`) or keeps it; answers the position now holding it.
  std::uint32_t place(Part& part, std::uint32_t position, bool replace);
  void grow(Part& part);

  std::vector<std::string_view> keys_;
  std::vector<std::uint64_t> hashes_;
  std::vector<Part> parts_ = std::vector<Part>(1);
  unsigned part_shift_ = 64;  // hash >> 64 is undefined: part_of is only used with several parts
  std::size_t used_ = 0;
};

}  // namespace orvex::verify
