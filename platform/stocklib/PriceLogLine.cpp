#include "platform/stocklib/PriceLogLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/support/TextConv.h"

void FormatPriceLogTime(const SYSTEMTIME& time, char* out, size_t outSize) {
  if (!out || outSize == 0) return;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.wYear, time.wMonth,
                time.wDay, time.wHour, time.wMinute, time.wSecond);
  StrSafeCopyA(out, outSize, text);
}

namespace {

// "00" to "99": digits are written two at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr uint64_t kPowersOf10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

// How many decimal digits `v` has (1 for 0): the bit length times log10(2) is at most one
// below it, corrected by one comparison.
inline unsigned DigitCount(uint64_t v) {
  const unsigned estimate = static_cast<unsigned>(64 - __builtin_clzll(v | 1)) * 1233 >> 12;
  return estimate + 1 - ((v | 1) < kPowersOf10[estimate] ? 1 : 0);
}

// Writes the decimal digits of `v` before `end`, two at a time from the last.
template <class Unsigned>
inline void PutDigitsBefore(char* end, Unsigned v) {
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + v % 100 * 2, 2);
    v /= 100;
  }
  if (v >= 10) {
    std::memcpy(end - 2, kDigitPairs + v * 2, 2);
  } else {
    end[-1] = static_cast<char>('0' + v);
  }
}

// Writes the decimal digits of `v` at `p` and answers the end. Values of 32 bits, which are
// nearly all of them, take the cheaper 32-bit arithmetic.
inline char* PutDigits(char* p, uint64_t v) {
  char* const end = p + DigitCount(v);
  if (v <= UINT32_MAX) {
    PutDigitsBefore(end, static_cast<uint32_t>(v));
  } else {
    PutDigitsBefore(end, v);
  }
  return end;
}

inline char* PutInteger(char* p, int64_t v) {
  if (v < 0) {
    *p++ = '-';
    return PutDigits(p, 0 - static_cast<uint64_t>(v));
  }
  return PutDigits(p, static_cast<uint64_t>(v));
}

// Writes `v` as "%f" does (six decimals) and answers the end. Quote values are prices and rates
// of few decimals: those are scaled to an integer count of millionths, which is the rounding
// "%f" makes whenever the scaled value is clearly away from a half (checked below); any other
// value goes through std::to_chars.
inline char* PutFixed6(char* p, char* end, double v) {
  constexpr double kScale = 1e6;
  // Below 5e8, |v| * 1e6 is below 2^49: the product is within 1/16 of the exact one, so a
  // product within 1/4 of an integer rounds to that integer exactly as the exact value does.
  constexpr double kLimit = 5e8;
  if (std::isfinite(v) && std::fabs(v) < kLimit) {
    const double scaled = std::fabs(v) * kScale;
    // The nearest integer when the fraction is below 1/4 or above 3/4, the only cases kept
    // (a sum rounded up near a half lands 1/2 or more away and is not kept).
    const auto millionths = static_cast<uint64_t>(scaled + 0.5);
    if (std::fabs(scaled - static_cast<double>(millionths)) < 0.25) {
      if (std::signbit(v)) *p++ = '-';
      p = PutDigits(p, millionths / 1000000);
      const auto fraction = static_cast<uint32_t>(millionths % 1000000);
      if (fraction == 0) {
        // A whole price, the most common value.
        std::memcpy(p, ".000000", 7);
        return p + 7;
      }
      *p++ = '.';
      std::memcpy(p, kDigitPairs + fraction / 10000 * 2, 2);
      std::memcpy(p + 2, kDigitPairs + fraction / 100 % 100 * 2, 2);
      std::memcpy(p + 4, kDigitPairs + fraction % 100 * 2, 2);
      return p + 6;
    }
  }
  return std::to_chars(p, end, v, std::chars_format::fixed, 6).ptr;
}

}  // namespace

namespace {

constexpr size_t kMaxCode = 200;
constexpr size_t kMaxTime = 40;

// The most a line takes: the bounded code and time, and five numbers of at most 318 characters.
constexpr size_t kMaxLine = 2048;

// Writes one line at `p` (room for kMaxLine) and answers its end.
char* FormatLine(char* p, int market, const char* code, size_t codeLen, uint64_t tick,
                 const char* timeText, size_t timeLen, const double (&values)[5]) {
  // Built by hand, the digits written in place, rather than with snprintf or a conversion call
  // per field: the price parsers write a line per quoted stock, and the formatting would
  // otherwise be most of their cost. The digits are those of "%d", "%llu" and "%f".
  char* const end = p + kMaxLine;
  p = PutInteger(p, market);
  *p++ = ',';
  *p++ = '"';
  std::memcpy(p, code, codeLen);
  p += codeLen;
  *p++ = '"';
  *p++ = ',';
  p = PutDigits(p, tick);
  *p++ = ',';
  *p++ = '"';
  std::memcpy(p, timeText, timeLen);
  p += timeLen;
  *p++ = '"';
  for (double v : values) {
    *p++ = ',';
    p = PutFixed6(p, end, v);
  }
  *p++ = '\n';
  return p;
}

void AppendLine(std::string* out, int market, const char* code, size_t codeLen, uint64_t tick,
                const char* timeText, size_t timeLen, const double (&values)[5]) {
  char line[kMaxLine];
  const char* end = FormatLine(line, market, code, codeLen, tick, timeText, timeLen, values);
  out->append(line, static_cast<size_t>(end - line));
}

// A growing run of bytes that, unlike a string, does not clear the room it adds.
class Bytes {
 public:
  // Adds `n` bytes to the end, unset, and answers where they start.
  char* Extend(size_t n) {
    if (size_ + n > capacity_) {
      const size_t capacity = std::max({capacity_ * 2, size_ + n, size_t{64 * 1024}});
      std::unique_ptr<char[]> data(new char[capacity]);
      if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
      data_ = std::move(data);
      capacity_ = capacity;
    }
    char* p = data_.get() + size_;
    size_ += n;
    return p;
  }
  void Clear() { size_ = 0; }
  void Swap(Bytes& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  const char* Data() const { return data_.get(); }
  size_t Size() const { return size_; }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace

void AppendPriceLogLine(std::string* out, int market, const char* code, uint64_t tick,
                        const char* timeText, const double (&values)[5]) {
  if (!out) return;
  AppendLine(out, market, code ? code : "", code ? strnlen(code, kMaxCode) : 0, tick,
             timeText ? timeText : "", timeText ? strnlen(timeText, kMaxTime) : 0, values);
}

std::string FormatPriceLogLine(int market, const wchar_t* code, uint64_t tick,
                               const SYSTEMTIME& time, const double (&values)[5]) {
  char timeText[32];
  FormatPriceLogTime(time, timeText, sizeof timeText);
  std::string line;
  AppendPriceLogLine(&line, market, WideToUtf8(code ? code : L"").c_str(), tick, timeText, values);
  return line;
}

int WritePriceLogLine(FILE* stream, int market, const wchar_t* code, uint64_t tick,
                      const SYSTEMTIME& time, const double (&values)[5]) {
  if (!stream || !code) return 0;
  const std::string line = FormatPriceLogLine(market, code, tick, time, values);
  WritePriceLogText(stream, line.data(), line.size());
  return 1;
}

// What waits for a writer's thread: the lines handed so far, formatted.
struct PriceLogWriter::State {
  explicit State(FILE* file) : stream(file) {}

  // A batch's worth of waiting records wakes the thread before the pass's flush.
  static constexpr size_t kBatchBytes = 64 * 1024;
  // More than this waiting makes the parsers wait for room.
  static constexpr size_t kMaxWaitingBytes = 8 * 1024 * 1024;

  FILE* const stream;
  std::mutex mutex;
  std::condition_variable wake;  // the thread: work, a flush or the end
  std::condition_variable room;  // the parsers: room in the waiting records
  Bytes waiting;
  bool flushAsked = false;
  bool stopping = false;
  std::thread thread;

  // Under `mutex`: room for `bytes` more record bytes, waiting for the thread when needed.
  char* Reserve(std::unique_lock<std::mutex>& lock, size_t bytes) {
    room.wait(lock, [&] { return waiting.Size() <= kMaxWaitingBytes || stopping; });
    return waiting.Extend(bytes);
  }
  void WakeWhenBatch(std::unique_lock<std::mutex>& lock) {
    const bool batch = waiting.Size() >= kBatchBytes;
    lock.unlock();
    if (batch) wake.notify_one();
  }

  void Run() {
    Bytes lines;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || flushAsked || waiting.Size() >= kBatchBytes; });
      const bool last = stopping;
      flushAsked = false;
      lines.Swap(waiting);
      lock.unlock();
      room.notify_all();
      if (lines.Size() > 0) std::fwrite(lines.Data(), 1, lines.Size(), stream);
      lines.Clear();
      std::fflush(stream);
      lock.lock();
      if (last && waiting.Size() == 0) return;
    }
  }
};

namespace {

// The writers by stream, so that the parsers, which are handed the stream, find its writer.
// The mutex is constant-initialized and never torn down, so a log closed during the program's
// exit still finds it; the list lives only while a writer does. A list kept for the process's
// life would be lost each time the plug-in holding this code is unloaded.
std::mutex g_writersMutex;
std::vector<std::pair<FILE*, PriceLogWriter*>>* g_writers = nullptr;

PriceLogWriter* WriterOf(FILE* stream) {
  std::lock_guard<std::mutex> lock(g_writersMutex);
  if (!g_writers) return nullptr;
  for (const auto& [file, writer] : *g_writers) {
    if (file == stream) return writer;
  }
  return nullptr;
}

}  // namespace

PriceLogWriter::PriceLogWriter(FILE* stream) : m_state(std::make_unique<State>(stream)) {
  m_state->thread = std::thread([state = m_state.get()] { state->Run(); });
  std::lock_guard<std::mutex> lock(g_writersMutex);
  if (!g_writers) g_writers = new std::vector<std::pair<FILE*, PriceLogWriter*>>;
  g_writers->emplace_back(stream, this);
}

PriceLogWriter::~PriceLogWriter() {
  {
    std::lock_guard<std::mutex> lock(g_writersMutex);
    if (g_writers) {
      g_writers->erase(
          std::remove(g_writers->begin(), g_writers->end(), std::make_pair(m_state->stream, this)),
          g_writers->end());
      if (g_writers->empty()) {
        delete g_writers;
        g_writers = nullptr;
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->stopping = true;
  }
  m_state->wake.notify_one();
  m_state->room.notify_all();
  m_state->thread.join();
}

void PriceLogWriter::HandEntries(const char* timeText, const PriceLogEntry* entries,
                                 size_t count) {
  if (!entries || count == 0) return;
  const size_t timeLen = timeText ? strnlen(timeText, kMaxTime) : 0;
  // The lines are formatted outside the lock, into a buffer on the stack, and handed over a
  // bufferful at a time: a reply's lines are one hand-over, and the writer's thread never
  // waits on a parser's formatting to take what waits.
  char lines[16 * 1024];
  char* p = lines;
  for (size_t i = 0; i < count; ++i) {
    const PriceLogEntry& e = entries[i];
    p = FormatLine(p, e.market, e.code ? e.code : "", e.code ? strnlen(e.code, kMaxCode) : 0,
                   e.tick, timeText ? timeText : "", timeLen, e.values);
    if (i + 1 == count || static_cast<size_t>(lines + sizeof lines - p) < kMaxLine) {
      HandText(lines, static_cast<size_t>(p - lines));
      p = lines;
    }
  }
}

void PriceLogWriter::HandText(const char* text, size_t len) {
  if (!text || len == 0) return;
  std::unique_lock<std::mutex> lock(m_state->mutex);
  std::memcpy(m_state->Reserve(lock, len), text, len);
  m_state->WakeWhenBatch(lock);
}

void PriceLogWriter::Flush() {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->flushAsked = true;
  }
  m_state->wake.notify_one();
}

void WritePriceLogEntries(FILE* stream, const char* timeText, const PriceLogEntry* entries,
                          size_t count) {
  if (!stream || !entries || count == 0) return;
  if (PriceLogWriter* writer = WriterOf(stream)) {
    writer->HandEntries(timeText, entries, count);
    return;
  }
  // The lines of a call are gathered in a per-thread buffer that keeps its room.
  static thread_local std::string lines;
  lines.clear();
  for (size_t i = 0; i < count; ++i)
    AppendPriceLogLine(&lines, entries[i].market, entries[i].code, entries[i].tick, timeText,
                       entries[i].values);
  std::fwrite(lines.data(), 1, lines.size(), stream);
}

void WritePriceLogText(FILE* stream, const char* text, size_t len) {
  if (!stream || !text || len == 0) return;
  if (PriceLogWriter* writer = WriterOf(stream)) {
    writer->HandText(text, len);
    return;
  }
  std::fwrite(text, 1, len, stream);
}

void FlushPriceLog(FILE* stream) {
  if (!stream) return;
  if (PriceLogWriter* writer = WriterOf(stream)) {
    writer->Flush();
    return;
  }
  std::fflush(stream);
}
