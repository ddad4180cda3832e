#pragma once

#include <QString>

#include <utility>

// Outcome of a document read, decode, encode or write. A failure never
// carries a partial value that a caller could mistake for the real thing.
enum class TIoStatus {
  Ok,
  NotFound,     // the file does not exist
  ReadError,    // the file exists but could not be read
  DecodeError,  // the bytes cannot be turned into text without loss
  EncodeError,  // the text cannot be turned into bytes without loss
  WriteError,   // the file could not be written; the old file is unchanged
  Cancelled,    // the user stopped it
};

struct TNothing {};

template <typename T>
struct TIoResult {
  TIoStatus status = TIoStatus::Ok;
  T value{};
  QString error;

  bool ok() const { return status == TIoStatus::Ok; }
  explicit operator bool() const { return ok(); }

  static TIoResult success(T v) { return TIoResult{TIoStatus::Ok, std::move(v), {}}; }
  static TIoResult failure(TIoStatus s, QString text) { return TIoResult{s, T{}, std::move(text)}; }
};

using TIoOutcome = TIoResult<TNothing>;
