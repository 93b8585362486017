// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gensioloop.h"

#include <gensio/gensio.h>
#include <gensio/gensio_os_funcs.h>

#include <csignal>
#include <future>
#include <memory>
#include <pthread.h>

GensioLoop *GensioLoop::instance()
{
    static std::unique_ptr<GensioLoop> loop = [] {
        std::unique_ptr<GensioLoop> made(new GensioLoop);
        if (!made->start())
            made.reset();
        return made;
    }();
    return loop.get();
}

bool GensioLoop::start()
{
    // The operating-system layer is made in the loop's own thread: gensio's set-up blocks its
    // wake signal (and SIGPIPE) in the calling thread, which must be the one that waits.
    std::promise<bool> ready;
    std::future<bool> started = ready.get_future();
    m_thread = std::thread([this, &ready] {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, GENSIO_DEF_WAKE_SIG);
        sigaddset(&blocked, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        // gensio's process set-up would take SIGCHLD over for the whole program, and Qt's
        // QProcess needs its own: only the wake signal's handler is installed, an empty one.
        struct sigaction wake
        {
        };
        wake.sa_handler = [](int) {};
        sigemptyset(&wake.sa_mask);
        sigaction(GENSIO_DEF_WAKE_SIG, &wake, nullptr);
        if (gensio_default_os_hnd(GENSIO_DEF_WAKE_SIG, &m_os) != 0) {
            m_os = nullptr;
            ready.set_value(false);
            return;
        }
        m_stopWaiter = gensio_os_funcs_alloc_waiter(m_os);
        m_runner = gensio_os_funcs_alloc_runner(
            m_os, [](gensio_runner *, void *data) { static_cast<GensioLoop *>(data)->runJobs(); },
            this);
        const bool ok = m_stopWaiter && m_runner;
        ready.set_value(ok);
        if (ok)
            run();
    });
    if (started.get())
        return true;
    m_thread.join();
    return false;
}

void GensioLoop::run()
{
    // Waits until the loop is stopped; gensio runs its descriptors, timers and runners
    // meanwhile, and nothing else wakes the thread while no port is open or talking.
    for (;;) {
        gensio_os_funcs_wait(m_os, m_stopWaiter, 1, nullptr);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return;
    }
}

GensioLoop::~GensioLoop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    gensio_os_funcs_wake(m_os, m_stopWaiter);
    m_thread.join();
    gensio_os_funcs_free_runner(m_os, m_runner);
    gensio_os_funcs_free_waiter(m_os, m_stopWaiter);
    gensio_os_funcs_free(m_os);
}

void GensioLoop::post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    // Already scheduled (GE_INUSE) is fine: the runner takes every job waiting when it runs.
    gensio_os_funcs_run(m_os, m_runner);
}

void GensioLoop::runJobs()
{
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}
