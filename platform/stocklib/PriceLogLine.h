#pragma once
// One line of the daily price log, as every price writer (the agents' price parsers and the
// engine) writes it: market byte, "code", tick count, "yyyy-mm-dd hh:mm:ss", then five decimal
// numbers (current price, change rate, open, low, high).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/win/WinTypes.h"

// One price line, ended by a line feed.
std::string FormatPriceLogLine(int market, const wchar_t* code, uint64_t tick,
                               const SYSTEMTIME& time, const double (&values)[5]);
// Appends one price line to `out` (no allocation beyond the string's growth).
void AppendPriceLogLine(std::string* out, int market, const char* code, uint64_t tick,
                        const char* timeText, const double (&values)[5]);
// "yyyy-mm-dd hh:mm:ss" of a local time into a buffer of at least 20 bytes.
void FormatPriceLogTime(const SYSTEMTIME& time, char* out, size_t outSize);
// Appends one price line to an open price log in one write (the polling pass that handed out
// the stream flushes it at its end). Returns 1, or 0 for a null stream or code.
int WritePriceLogLine(FILE* stream, int market, const wchar_t* code, uint64_t tick,
                      const SYSTEMTIME& time, const double (&values)[5]);

// The values of one price line, as a price parser hands them to the log.
struct PriceLogEntry {
  int market = 0;
  const char* code = nullptr;  // read during the call only
  uint64_t tick = 0;
  double values[5]{};
};

// Appends price lines stamped `timeText` to an open price log. The lines are formatted here; on
// a stream with a writer (PriceLogWriter) they are handed to the writer's thread, which writes
// them, and on any other stream they are written here, in one write. Never flushes.
void WritePriceLogEntries(FILE* stream, const char* timeText, const PriceLogEntry* entries,
                          size_t count);
// Appends whole lines of text to an open price log, in order with the entries handed.
void WritePriceLogText(FILE* stream, const char* text, size_t len);
// The end of a polling pass: what was handed so far goes to the file. A writer's thread writes
// and flushes it (this call does not wait for that); another stream is flushed here.
void FlushPriceLog(FILE* stream);

// The thread that writes one open price log's lines, so that the price parsers on the polling
// thread never wait on the file: they hand it their lines formatted, a reply's lines at a time.
// Every line handed reaches the file in the order handed:
// when a pass flushes the log, when a batch's worth waits, and, at the latest, when the writer
// ends (it writes and flushes everything first). A parser that runs far ahead of a slow disk
// waits for room rather than dropping lines. The stream must outlive its writer, and whoever
// hands lines holds the stream (so its writer) for the length of the call, as a polling pass
// holds the price log's stream.
class PriceLogWriter {
 public:
  explicit PriceLogWriter(FILE* stream);
  ~PriceLogWriter();
  PriceLogWriter(const PriceLogWriter&) = delete;
  PriceLogWriter& operator=(const PriceLogWriter&) = delete;

  void HandEntries(const char* timeText, const PriceLogEntry* entries, size_t count);
  void HandText(const char* text, size_t len);
  void Flush();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};
