/*
 * Passes dialogs straight to WindowDialogs on the calling thread and opens addresses on a worker
 * thread, which takes jobs from a locked queue in order. The destructor stops that worker without
 * waiting for a job in progress.
 */
#include "platform/sdk/dialogs/sdl/SdlDialogPresenter.h"

#include <SDL.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/engine/Debug.h"

struct SdlDialogPresenter::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;  // guarded by mutex
    bool stop = false;                       // guarded by mutex
    bool busy = false;                       // guarded by mutex
    std::thread thread;

    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stop || !jobs.empty(); });
            // Woken with no job means stop was set.
            if (jobs.empty()) return;
            auto job = std::move(jobs.front());
            jobs.pop_front();
            // Set under the same lock as the pop, so the destructor cannot miss a job already
            // taken. The lock is then released, so Post does not wait for the job.
            busy = true;
            lock.unlock();
            job();
            lock.lock();
            busy = false;
        }
    }

    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }
};

SdlDialogPresenter::SdlDialogPresenter() : _worker(std::make_shared<Worker>()) {
    // The thread holds its own reference, so Worker outlives the presenter when the destructor
    // detaches it.
    _worker->thread = std::thread([worker = _worker] { worker->Run(); });
}

SdlDialogPresenter::~SdlDialogPresenter() {
    bool open;
    {
        std::lock_guard lock(_worker->mutex);
        _worker->stop = true;
        // Addresses not yet started are dropped.
        _worker->jobs.clear();
        open = _worker->busy;
    }
    _worker->wake.notify_one();
    if (open) {
        Debug::Log("The browser is still being started; it is left to the desktop");
        _worker->thread.detach();
    } else {
        _worker->thread.join();
    }
}

void SdlDialogPresenter::Present(const DialogRequest& request, AnswerSink answer) {
    _dialogs.Present(request, std::move(answer));
}

void SdlDialogPresenter::OpenUrl(const std::string& url) {
    // The address is copied, as the job may run after the caller's string is gone.
    _worker->Post([url] {
        if (SDL_OpenURL(url.c_str()) != 0)
            Debug::LogWarning("Could not open " + url + " in the browser: " + SDL_GetError());
    });
}
