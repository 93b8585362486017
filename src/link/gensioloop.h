// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

struct gensio_os_funcs;
struct gensio_runner;
struct gensio_waiter;

// The one thread in which gensio runs, for all network ports at once. gensio waits in its own
// selector; Qt's event loop cannot host it without replacing gensio's whole operating-system
// layer (descriptors, timers, runners, waiters, locks), so gensio keeps its loop and every
// port hands its bytes to the GUI thread through queued calls. Every gensio call is made here,
// through post(): name look-ups, connects and writes never run in the GUI thread, and gensio's
// state is touched by one thread only.
//
// gensio wakes its waiting thread with SIGUSR1 (its default wake signal); the thread blocks it
// except while it waits, as gensio requires.
class GensioLoop
{
public:
    // The loop, started at its first use and stopped when the program ends. Null when gensio
    // could not be set up; then no network port opens.
    static GensioLoop *instance();

    ~GensioLoop();
    GensioLoop(const GensioLoop &) = delete;
    GensioLoop &operator=(const GensioLoop &) = delete;

    gensio_os_funcs *os() const { return m_os; }
    // Runs job in the loop's thread, after the jobs posted before it.
    void post(std::function<void()> job);

private:
    GensioLoop() = default;
    bool start();
    void run();
    void runJobs();

    gensio_os_funcs *m_os = nullptr;
    gensio_waiter *m_stopWaiter = nullptr;
    gensio_runner *m_runner = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
};
