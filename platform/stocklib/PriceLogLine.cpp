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

// Writes `v` as "%f" does (six decimals) and answers the end. Quote values are prices and rates
// of few decimals: those are scaled to an integer count of millionths, which is the rounding
// "%f" makes whenever the scaled value is clearly away from a half (checked below); any other
// value goes through std::to_chars.
char* AppendFixed6(char* p, char* end, double v) {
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
      p = std::to_chars(p, end, millionths / 1000000).ptr;
      *p++ = '.';
      uint64_t fraction = millionths % 1000000;
      for (int i = 5; i >= 0; --i) {
        p[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
      }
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
  // Built by hand rather than with one snprintf: the price parsers write a line per quoted
  // stock, and "%f" through printf dominates their cost. std::to_chars with fixed precision 6
  // gives exactly the digits of "%f".
  char* const end = p + kMaxLine;
  p = std::to_chars(p, end, market).ptr;
  *p++ = ',';
  *p++ = '"';
  std::memcpy(p, code, codeLen);
  p += codeLen;
  *p++ = '"';
  *p++ = ',';
  p = std::to_chars(p, end, static_cast<unsigned long long>(tick)).ptr;
  *p++ = ',';
  *p++ = '"';
  std::memcpy(p, timeText, timeLen);
  p += timeLen;
  *p++ = '"';
  for (double v : values) {
    *p++ = ',';
    p = AppendFixed6(p, end, v);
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
  // Gives back the unused end of what was added last.
  void Truncate(size_t size) { size_ = std::min(size, size_); }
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

// What waits for a writer's thread: a run of records, each a kind byte and its bytes.
//   text:    'T', u32 length, the bytes
//   entries: 'E', u8 time length, the time, u32 count, then per entry: i32 market, u64 tick,
//            five doubles, u16 code length, the code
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
    Bytes records;
    Bytes text;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || flushAsked || waiting.Size() >= kBatchBytes; });
      const bool last = stopping;
      flushAsked = false;
      records.Swap(waiting);
      lock.unlock();
      room.notify_all();
      text.Clear();
      Format(records, &text);
      records.Clear();
      if (text.Size() > 0) std::fwrite(text.Data(), 1, text.Size(), stream);
      std::fflush(stream);
      lock.lock();
      if (last && waiting.Size() == 0) return;
    }
  }

  template <class T>
  static T Take(const char*& p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
  }

  static void Format(const Bytes& records, Bytes* out) {
    const char* p = records.Data();
    const char* const end = p + records.Size();
    while (p < end) {
      const char kind = *p++;
      if (kind == 'T') {
        const auto len = Take<uint32_t>(p);
        std::memcpy(out->Extend(len), p, len);
        p += len;
        continue;
      }
      const auto timeLen = Take<uint8_t>(p);
      const char* time = p;
      p += timeLen;
      const auto count = Take<uint32_t>(p);
      for (uint32_t i = 0; i < count; ++i) {
        const auto market = Take<int32_t>(p);
        const auto tick = Take<uint64_t>(p);
        double values[5];
        std::memcpy(values, p, sizeof values);
        p += sizeof values;
        const auto codeLen = Take<uint16_t>(p);
        char* line = out->Extend(kMaxLine);
        const char* lineEnd = FormatLine(line, market, p, codeLen, tick, time, timeLen, values);
        out->Truncate(out->Size() - kMaxLine + static_cast<size_t>(lineEnd - line));
        p += codeLen;
      }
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

template <class T>
char* Put(char* p, T value) {
  std::memcpy(p, &value, sizeof value);
  return p + sizeof value;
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
  constexpr size_t kFixed = sizeof(int32_t) + sizeof(uint64_t) + 5 * sizeof(double) +
                            sizeof(uint16_t);
  size_t bytes = 1 + 1 + timeLen + sizeof(uint32_t) + count * kFixed;
  for (size_t i = 0; i < count; ++i)
    bytes += entries[i].code ? strnlen(entries[i].code, kMaxCode) : 0;
  std::unique_lock<std::mutex> lock(m_state->mutex);
  char* p = m_state->Reserve(lock, bytes);
  *p++ = 'E';
  p = Put(p, static_cast<uint8_t>(timeLen));
  std::memcpy(p, timeText, timeLen);
  p += timeLen;
  p = Put(p, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const PriceLogEntry& e = entries[i];
    const size_t codeLen = e.code ? strnlen(e.code, kMaxCode) : 0;
    p = Put(p, static_cast<int32_t>(e.market));
    p = Put(p, e.tick);
    std::memcpy(p, e.values, sizeof e.values);
    p += sizeof e.values;
    p = Put(p, static_cast<uint16_t>(codeLen));
    std::memcpy(p, e.code, codeLen);
    p += codeLen;
  }
  m_state->WakeWhenBatch(lock);
}

void PriceLogWriter::HandText(const char* text, size_t len) {
  if (!text || len == 0) return;
  std::unique_lock<std::mutex> lock(m_state->mutex);
  char* p = m_state->Reserve(lock, 1 + sizeof(uint32_t) + len);
  *p++ = 'T';
  p = Put(p, static_cast<uint32_t>(len));
  std::memcpy(p, text, len);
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
