#include "sync/verify/install_record_view.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "base/error/try.hpp"
#include "base/platform/read_file.hpp"
#include "base/runtime/parallel_chunks.hpp"
#include "base/text/ascii.hpp"
#include "base/text/utf8.hpp"
#include "sync/verify/rel_index.hpp"

namespace orvex::verify {

namespace {

// A list read in pieces of about this many bytes, each on whichever thread takes it next; a list
// of fewer pieces is read on the caller's thread alone (starting threads would cost more).
constexpr std::size_t kPieceBytes = 128 * 1024;
constexpr std::size_t kParallelPiecesMin = 4;
// Pieces look this far past their guessed start for the first element; past it, no piece starts.
constexpr std::size_t kGuessReach = 16 * 1024;
constexpr std::size_t kMaxReadThreads = 8;

std::size_t read_threads(std::size_t pieces) {
  return std::min({runtime::available_processors().value_or(1), pieces, kMaxReadThreads});
}

bool is_punctuation(char c) {
  return c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}';
}

// Where an element of a list of values that open with `open` probably starts, at or after `from`:
// the first such value after a comma, looked for from the next line feed on. No line feed lies
// inside a JSON string, so the bytes after one are read as tokens without knowing what came
// before. Only a guess: the reader checks that the piece before it ends exactly there.
std::size_t guess_element_start(std::string_view text, std::size_t from, char open) {
  const void* feed = from < text.size() ? std::memchr(text.data() + from, '\n', text.size() - from) : nullptr;
  if (feed == nullptr) return std::string_view::npos;
  std::size_t i = static_cast<std::size_t>(static_cast<const char*>(feed) - text.data()) + 1;
  const std::size_t limit = std::min(text.size(), i + kGuessReach);
  char previous = 0;
  while (i < limit) {
    const char c = text[i];
    if (text::is_ascii_blank(c, text::AsciiBlanks::line_ends)) {  // JSON's white space
      ++i;
      continue;
    }
    if (c == open && previous == ',') return i;
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
      previous = '"';
    } else if (is_punctuation(c)) {
      previous = c;
      ++i;
    } else {
      while (i < text.size() && !text::is_ascii_blank(text[i], text::AsciiBlanks::line_ends) &&
             !is_punctuation(text[i]) && text[i] != '"') {
        ++i;
      }
      previous = 'a';
    }
  }
  return std::string_view::npos;
}

}  // namespace
}  // namespace orvex::verify

namespace orvex::records {

template <>
struct Codec<verify::ViewText> {
  static constexpr std::string_view expecting = "a string";
  // A string written with escapes has no view in the text: refused here, and the record is then
  // read by the whole reader.
  static bool read(json::Scanner& in, verify::ViewText& out) {
    const int c = in.peek_ws();
    if (c == json::Scanner::kEof) return in.fail_peek(json::ErrorCode::eof_while_parsing_value);
    if (c != '"') return in.invalid_type(expecting);
    in.eat();
    std::string_view s;
    if (!in.string(s)) return false;
    const std::string_view text = in.text();
    if (s.data() < text.data() || s.data() > text.data() + text.size()) return in.fail_message("escaped text");
    out.text = s;
    return true;
  }
};

template <>
struct Codec<verify::CheckedText> {
  static bool read(json::Scanner& in, verify::CheckedText&) {
    verify::ViewText ignored;
    return Codec<verify::ViewText>::read(in, ignored);
  }
};

}  // namespace orvex::records

namespace orvex::verify {

namespace {

// A value the scanner steps over without reading it (that of an unknown key): well-formed, and, as
// the scanner checks only the strings it reads, UTF-8. Every other byte the record's reader takes
// is either in a string the scanner read or JSON's own punctuation, digits and letters.
bool skip_checked(json::Scanner& in) {
  const std::size_t from = in.index();
  return in.skip_value() && text::is_valid_utf8(in.text().substr(from, in.index() - from));
}

// One entry, read as the typed reader reads a LocalFileEntry: the same keys and kinds, a key twice
// refused, `path` required, unknown keys skipped once checked. Written out rather than declared as a
// record, whose reader skips an unknown key's value without a look at its bytes.
bool read_entry(json::Scanner& in, RecordedEntry& entry) {
  static constexpr std::string_view kKeys[] = {"path", "sha256", "size", "mtime", "version"};
  if (!in.begin('{', "struct LocalFileEntry")) return false;
  unsigned seen = 0;
  bool first = true;
  for (;;) {
    std::string_view key;
    const auto step = in.next_key(first, key);
    if (step == json::Scanner::Step::failed) return false;
    if (step == json::Scanner::Step::end) break;
    const auto field = static_cast<unsigned>(std::find(std::begin(kKeys), std::end(kKeys), key) - std::begin(kKeys));
    if (field < std::size(kKeys)) {
      if (seen & (1U << field)) return false;
      seen |= 1U << field;
    }
    if (!in.colon()) return false;
    bool read = false;
    switch (field) {
      case 0: read = records::Codec<ViewText>::read(in, entry.path); break;
      case 1: read = records::Codec<std::optional<ViewText>>::read(in, entry.sha256); break;
      case 2: read = records::Codec<std::optional<std::uint64_t>>::read(in, entry.size); break;
      case 3: read = records::Codec<std::optional<std::uint64_t>>::read(in, entry.mtime); break;
      case 4: read = records::Codec<std::optional<CheckedText>>::read(in, entry.version); break;
      default: read = skip_checked(in); break;
    }
    if (!read) return false;
  }
  return (seen & 1U) != 0;
}

// A scanner over `text` from `at` on, as deep in the nesting as the record's reader is there
// (`levels` open brackets): its positions count from `at`.
void open_at(std::optional<json::Scanner>& scanner, std::string_view text, std::size_t at, int levels) {
  scanner.emplace(text.substr(at));
  for (int k = 0; k < levels; ++k) scanner->enter();
}

enum class PieceEnd : std::uint8_t { not_read, at_next_piece, closed, failed };

template <class E>
struct Piece {
  std::size_t start = 0;  // in the whole text
  std::vector<E> items;
  PieceEnd end = PieceEnd::not_read;
  std::size_t after = 0;  // closed: right after the closing bracket, in the whole text
};

template <class E>
bool read_element(json::Scanner& in, std::vector<E>& items) {
  E& item = items.emplace_back();
  if constexpr (std::is_same_v<E, RecordedEntry>) {
    if (!read_entry(in, item)) return false;
    item.path_hash = rel_hash(item.path.text);
    return true;
  } else {
    return records::Codec<E>::read(in, item);
  }
}

// The elements from the piece's start on (an element's first byte, or for the first piece right
// after the opening bracket), until the list closes or the next element would start at `stop`.
template <class E>
PieceEnd read_piece(std::string_view text, bool first_piece, std::size_t stop, Piece<E>& piece) {
  std::optional<json::Scanner> in;
  open_at(in, text, piece.start, 2);  // inside the record and its list
  bool first = first_piece;
  if (!first_piece && !read_element(*in, piece.items)) return PieceEnd::failed;
  for (;;) {
    const auto step = in->next_element(first);
    if (step == json::Scanner::Step::end) {
      piece.after = piece.start + in->index();
      return PieceEnd::closed;
    }
    if (step == json::Scanner::Step::failed) return PieceEnd::failed;
    const std::size_t at = piece.start + in->index();
    if (at >= stop) return at == stop ? PieceEnd::at_next_piece : PieceEnd::failed;
    if (!read_element(*in, piece.items)) return PieceEnd::failed;
  }
}

// The list whose value starts at `at` (a field of the record), its elements opening with `open`,
// read in pieces on several threads when it is long; `after` is then right after it. False when the
// text is refused there.
template <class E>
bool read_list(std::string_view text, std::size_t at, char open, std::vector<E>& out, std::size_t& after) {
  std::optional<json::Scanner> head;
  open_at(head, text, at, 1);
  if (!head->begin('[', "a sequence")) return false;
  const std::size_t start = at + head->index();

  std::vector<Piece<E>> pieces(1);
  pieces[0].start = start;
  for (std::size_t from = start + kPieceBytes; from < text.size();) {
    const std::size_t guess = guess_element_start(text, from, open);
    if (guess == std::string_view::npos) break;
    pieces.emplace_back().start = guess;
    from = guess + kPieceBytes;
  }
  const std::size_t threads = pieces.size() < kParallelPiecesMin ? 1 : read_threads(pieces.size());
  if (threads > 1) {
    // Pieces past the one that met the closing bracket read text after the list: not needed.
    std::atomic<std::size_t> closed_at{std::numeric_limits<std::size_t>::max()};
    std::atomic<std::size_t> next{0};
    runtime::parallel_chunks(threads, [&](std::size_t) {
      for (std::size_t k = next.fetch_add(1); k < pieces.size(); k = next.fetch_add(1)) {
        if (k > closed_at.load(std::memory_order_relaxed)) continue;
        const std::size_t stop = k + 1 < pieces.size() ? pieces[k + 1].start : std::numeric_limits<std::size_t>::max();
        pieces[k].end = read_piece(text, k == 0, stop, pieces[k]);
        if (pieces[k].end == PieceEnd::closed) {
          std::size_t seen = closed_at.load(std::memory_order_relaxed);
          while (k < seen && !closed_at.compare_exchange_weak(seen, k, std::memory_order_relaxed)) {
          }
        }
      }
    });
    // The first piece starts where the list does; each next one must start where its predecessor
    // really ended. Anything else (a guess inside an element, an error) is read again in one go.
    std::size_t last = 0;
    while (pieces[last].end == PieceEnd::at_next_piece && last + 1 < pieces.size()) ++last;
    if (pieces[last].end == PieceEnd::closed) {
      std::size_t total = 0;
      for (std::size_t k = 0; k <= last; ++k) total += pieces[k].items.size();
      out.clear();
      out.reserve(total);
      for (std::size_t k = 0; k <= last; ++k) out.insert(out.end(), pieces[k].items.begin(), pieces[k].items.end());
      after = pieces[last].after;
      return true;
    }
  }
  Piece<E> whole;
  whole.start = start;
  if (read_piece(text, true, std::numeric_limits<std::size_t>::max(), whole) != PieceEnd::closed) return false;
  out = std::move(whole.items);
  after = whole.after;
  return true;
}

// The record read as the typed reader reads a LocalInstallManifest (the same keys and kinds, a
// key twice refused, unknown keys checked and skipped, nothing after it), its texts as views. False
// when anything is refused: the whole reader then tells why. The text is checked as UTF-8 once, as
// it is read: each string by the scanner, each value it skips by skip_checked.
bool read_fields(std::string_view text, std::vector<ViewText>& files, std::vector<RecordedEntry>& entries) {
  static constexpr std::string_view kKeys[] = {"manifestId", "version", "files", "entries", "updatedAt"};
  constexpr unsigned kRequired = 0b10111;  // all but `entries`, which is empty when absent
  std::optional<json::Scanner> in;
  in.emplace(text);
  std::size_t base = 0;  // where `in` starts in the text
  if (!in->begin('{', "a record")) return false;
  unsigned seen = 0;
  bool first = true;
  for (;;) {
    std::string_view key;
    const auto step = in->next_key(first, key);
    if (step == json::Scanner::Step::failed) return false;
    if (step == json::Scanner::Step::end) break;
    const auto known = std::find(std::begin(kKeys), std::end(kKeys), key);
    const auto field = static_cast<unsigned>(known - std::begin(kKeys));
    if (known != std::end(kKeys)) {
      if (seen & (1U << field)) return false;
      seen |= 1U << field;
    }
    if (!in->colon()) return false;
    if (field == 2 || field == 3) {
      in->peek_ws();
      std::size_t after = 0;
      const std::size_t at = base + in->index();
      const bool ok = field == 2 ? read_list(text, at, '"', files, after) : read_list(text, at, '{', entries, after);
      if (!ok) return false;
      base = after;
      open_at(in, text, after, 1);
      continue;
    }
    CheckedText checked;
    if (known != std::end(kKeys) ? !records::Codec<CheckedText>::read(*in, checked) : !skip_checked(*in)) return false;
  }
  if ((seen & kRequired) != kRequired) return false;
  if (!(seen & (1U << 3))) entries.clear();
  return in->finish();
}

}  // namespace

std::expected<InstallRecordView, std::string> InstallRecordView::parse(std::string text) {
  InstallRecordView view;
  view.text_ = std::make_unique<const std::string>(std::move(text));
  // A text read without a fault, without escapes and all UTF-8 gives the views; anything else (an
  // escape, rare: a quote or a backslash in a name) is read by the whole reader, which also words
  // every refusal.
  if (read_fields(*view.text_, view.files_, view.entries_)) return view;
  view.files_.clear();
  view.entries_.clear();
  return std::move(view).read_whole();
}

std::expected<InstallRecordView, std::string> InstallRecordView::read_whole() && {
  if (!text::is_valid_utf8(*text_)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  auto whole = ORVEX_TRY(records::parse_local_install_manifest(*text_));
  whole_ = std::make_unique<const records::LocalInstallManifest>(std::move(whole));
  files_.reserve(whole_->files.size());
  for (const std::string& file : whole_->files) files_.push_back({file});
  entries_.reserve(whole_->entries.size());
  for (const records::LocalFileEntry& entry : whole_->entries) entries_.push_back(recorded_entry_of(entry));
  return std::move(*this);
}

RecordedEntry recorded_entry_of(const records::LocalFileEntry& entry) {
  RecordedEntry seen;
  seen.path.text = entry.path;
  if (entry.sha256) seen.sha256 = ViewText{*entry.sha256};
  seen.size = entry.size;
  seen.mtime = entry.mtime;
  seen.path_hash = rel_hash(entry.path);
  return seen;
}

std::expected<InstallRecordView, std::string> read_install_record_view(const std::filesystem::path& record_file) {
  auto text = ORVEX_TRY(platform::read_whole_file(record_file));
  return InstallRecordView::parse(std::move(text));
}

}  // namespace orvex::verify
