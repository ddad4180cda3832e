#pragma once
// Stands in for the main thread's event loop: work that other threads post
// to the main thread waits in a queue until the test drains it, so a test
// decides when results arrive.

#include "services/threadworker.h"

#include <deque>
#include <functional>
#include <mutex>

namespace kxtest {

class ManualPoster : public TMainThreadPoster
{
public:
    void Post(std::function<void()> fn) override
    {
        std::lock_guard lock(m_lock);
        m_queue.push_back(std::move(fn));
    }
    // Runs what was posted, and what that posts in turn, until none is left.
    void Drain()
    {
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard lock(m_lock);
                if (m_queue.empty())
                    return;
                fn = std::move(m_queue.front());
                m_queue.pop_front();
            }
            fn();
        }
    }

private:
    std::mutex m_lock;
    std::deque<std::function<void()>> m_queue;
};

} // namespace kxtest
