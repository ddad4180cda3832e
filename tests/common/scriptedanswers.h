#pragma once
// Answers a test scripts for the questions it expects its dialogs to ask,
// taken in order; a question beyond the script fails the test.

#include <deque>

#include <gtest/gtest.h>

namespace kxtest {

template<class T>
T NextAnswer(std::deque<T> &queue)
{
    if (queue.empty()) {
        ADD_FAILURE() << "unexpected question";
        return T{};
    }
    T value = queue.front();
    queue.pop_front();
    return value;
}

} // namespace kxtest
