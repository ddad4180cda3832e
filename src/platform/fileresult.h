#pragma once

#include <QString>

namespace kx {

// Outcome of reading one file. Missing is not an error: callers start empty.
enum class LoadStatus { Ok, Missing, Failed };

template <typename T>
struct LoadResult {
    LoadStatus status = LoadStatus::Missing;
    T value{};
    QString error;  // set when status is Failed; names the file

    bool ok() const { return status == LoadStatus::Ok; }
    bool failed() const { return status == LoadStatus::Failed; }
};

struct SaveResult {
    bool ok = true;
    QString error;

    static SaveResult success() { return {}; }
    static SaveResult failure(QString message) { return {false, std::move(message)}; }
};

}  // namespace kx
